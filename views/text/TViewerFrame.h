#pragma once

#include <QFrame>

// The base of every view pane: an empty frame that the main window places into one of its panels
// and sizes to fill it.
class TViewerFrame : public QFrame {
  Q_OBJECT

 public:
  explicit TViewerFrame(QWidget *parent = nullptr);
  ~TViewerFrame() override;
};
