#pragma once

class QWidget;

// Holds back repainting of a control during a bulk change and restores the earlier state at
// the end of the scope (nested brackets restore in turn).
class TBeginUpdate {
 public:
  explicit TBeginUpdate(QWidget *control);
  virtual ~TBeginUpdate();
  TBeginUpdate(const TBeginUpdate &) = delete;
  TBeginUpdate &operator=(const TBeginUpdate &) = delete;

 private:
  QWidget *m_control;
  bool m_wasEnabled = true;
};

// For a tree control; a null tree does nothing.
class TBeginUpdate_TreeNodes : public TBeginUpdate {
 public:
  explicit TBeginUpdate_TreeNodes(QWidget *tree) : TBeginUpdate(tree) {}
};

// For a list control; a null list does nothing.
class TBeginUpdate_ListItems : public TBeginUpdate {
 public:
  explicit TBeginUpdate_ListItems(QWidget *list) : TBeginUpdate(list) {}
};
