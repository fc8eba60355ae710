/*
 * Saves a widget's updates flag before clearing it, so an inner bracket's end leaves updates off.
 */
#include "TBeginUpdate.h"

#include <QWidget>

TBeginUpdate::TBeginUpdate(QWidget *control) : m_control(control) {
  if (!m_control) return;
  m_wasEnabled = m_control->updatesEnabled();
  m_control->setUpdatesEnabled(false);
}

TBeginUpdate::~TBeginUpdate() {
  if (m_control) m_control->setUpdatesEnabled(m_wasEnabled);
}
