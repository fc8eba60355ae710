#pragma once

#include <QString>

// The path a running viewer process reports having open over the instance channel; empty until
// it answers or while it has none.
QString OpenPathOf(qint64 pid);
