#pragma once
// Placeholder until the support library lands.
namespace MyTools {}
