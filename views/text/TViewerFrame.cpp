/*
 * Starts as a borderless 320 by 240 frame; resizing comes later.
 */
#include "TViewerFrame.h"

TViewerFrame::TViewerFrame(QWidget *parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  resize(320, 240);
}

TViewerFrame::~TViewerFrame() = default;
