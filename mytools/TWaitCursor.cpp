/*
 * Overrides the cursor only under a QGuiApplication; m_set lets the destructor undo just that
 * override.
 */
#include "TWaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

TWaitCursor::TWaitCursor() {
  if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_set = true;
  }
}

TWaitCursor::~TWaitCursor() {
  if (m_set) QGuiApplication::restoreOverrideCursor();
}
