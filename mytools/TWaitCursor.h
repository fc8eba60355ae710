#pragma once

// Shows the hourglass cursor for the life of a scope; the cursor before it comes back
// afterwards. Does nothing without a GUI application.
class TWaitCursor {
 public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor &) = delete;
  TWaitCursor &operator=(const TWaitCursor &) = delete;

 private:
  bool m_set = false;
};
