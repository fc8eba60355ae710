#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QProgressBar;

// The main window's status bar (Panel_Status): the hint line, or the progress panel in its
// place, and five figure panels laid out from the right edge.
class TMainStatusBar : public QFrame {
  Q_OBJECT
 public:
  enum TPanel { NodeTime, NodeStat, LinkStat, EditorStat, AttachmentStat, PanelCount };

  static constexpr int BarHeight = 19;
  static constexpr int ProgressLeft = 140;
  static constexpr int ProgressMaxWidth = 240;

  explicit TMainStatusBar(QWidget *parent = nullptr);

  // Shows text as the hint line does: leading blanks dropped, two blanks put in front; maroon
  // when highlighted. An empty text empties the line.
  void SetHintLine(const QString &text, bool repaintNow, bool highlight);
  QString HintLine() const;
  bool HintHighlighted() const { return FHighlighted; }

  // A maximum above 0 puts the progress panel in place of the hint line; else the hint line
  // returns.
  void ShowProgress(int maximum, const QString &caption);
  void StepProgress(int delta);
  bool ProgressShown() const;
  int ProgressValue() const;
  int ProgressMaximum() const;
  QString ProgressCaption() const;

  // The panel's text; for the attachment and item link panels, flag tells whether their flag
  // picture shows.
  void SetPanel(TPanel panel, const QString &text, bool flag = false);
  QString PanelText(TPanel panel) const;
  bool FlagVisible(TPanel panel) const;

  QLabel *Panel(TPanel panel) const { return FPanels[panel]; }
  QWidget *HintLinePanel() const;
  QWidget *ProgressPanel() const { return FProgressPanel; }
  QProgressBar *ProgressBar() const { return FProgressBar; }

  static int PanelWidth(TPanel panel);

 signals:
  void PanelDoubleClicked(TMainStatusBar::TPanel panel);

 protected:
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void Panel_StatusResize();

  QLabel *FHintLine;
  QWidget *FProgressPanel;
  QLabel *FProgressCaption;
  QProgressBar *FProgressBar;
  QLabel *FPanels[PanelCount] = {};
  QLabel *FAttachmentFlag;
  QLabel *FLinkFlag;
  bool FHighlighted = false;
};
