/*
 * Builds a fixed-height strip of labels and positions them by hand, with no layout object, so
 * every resize runs the placement routine again. The hint line and the progress panel share the
 * same rectangle, and ShowProgress decides which of the two is shown. One table supplies the
 * figure panels' names, widths and tool tips, and its index doubles as the panel number
 * throughout. Double clicks reach the owner through an event filter that turns the clicked label
 * back into that number.
 */
#include "TMainStatusBar.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>

namespace {

// Entries are looked up by TPanel value, so their order must follow that enum; a swapped pair
// would give a panel another's width and tool tip.
struct TPanelSpec {
  const char *name;
  int width;
  const char *hint;
};

// Right to left as the bar lays them out.
constexpr TPanelSpec PanelSpecs[] = {
    {"Panel_NodeTime", 120, "Node Timestamp"}, {"Panel_NodeStat", 60, "Sub/All Sub"},
    {"Panel_LinkStat", 50, "Item Links"},      {"Panel_EditorStat", 70, "Row : Col"},
    {"Panel_AttachmentStat", 70, "Attachments"},
};

// The small flag shown beside a count.
QPixmap FlagPicture(const QColor &color) {
  QPixmap pixmap(16, 16);
  // A new pixmap's contents are undefined until filled, and the transparent ground lets the
  // panel's colour show around the flag.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QPen(Qt::darkGray, 1));
  painter.drawLine(3, 2, 3, 14);
  painter.fillRect(QRect(4, 3, 9, 6), color);
  return pixmap;
}

QLabel *SunkenLabel(QWidget *parent) {
  auto *label = new QLabel(parent);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Plain text keeps a caption containing something like "<b>" from being read as markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

TMainStatusBar::TMainStatusBar(QWidget *parent) : QFrame(parent) {
  setObjectName(QStringLiteral("Panel_Status"));
  setFixedHeight(BarHeight);

  FHintLine = SunkenLabel(this);
  FHintLine->setObjectName(QStringLiteral("Panel_HintLine"));

  FProgressPanel = new QFrame(this);
  FProgressPanel->setObjectName(QStringLiteral("Panel_Progress"));
  static_cast<QFrame *>(FProgressPanel)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  FProgressCaption = new QLabel(FProgressPanel);
  FProgressCaption->setTextFormat(Qt::PlainText);
  FProgressBar = new QProgressBar(FProgressPanel);
  FProgressBar->setObjectName(QStringLiteral("ProgressBar1"));
  FProgressBar->setRange(0, 100);
  FProgressBar->setTextVisible(false);
  FProgressPanel->hide();

  for (int i = 0; i < PanelCount; ++i) {
    FPanels[i] = SunkenLabel(this);
    FPanels[i]->setObjectName(QLatin1String(PanelSpecs[i].name));
    FPanels[i]->setToolTip(QLatin1String(PanelSpecs[i].hint));
    FPanels[i]->installEventFilter(this);
  }
  // The panels' widths suit the narrow face of the form's font; the faces that stand in for it
  // here are wider, so the fixed-width figures are set a little condensed to fit them.
  QFont figures;  // only the stretch is set; everything else follows the window
  figures.setStretch(QFont::SemiCondensed);
  for (QLabel *panel : FPanels) panel->setFont(figures);
  // Text in the two flag panels is pushed right because the picture occupies the left end, from x
  // 2 to 17.
  FPanels[AttachmentStat]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FPanels[LinkStat]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FAttachmentFlag = new QLabel(FPanels[AttachmentStat]);
  FAttachmentFlag->setPixmap(FlagPicture(QColor(0x20, 0x60, 0xc0)));
  FAttachmentFlag->setGeometry(2, 1, 16, 16);
  FAttachmentFlag->hide();
  FLinkFlag = new QLabel(FPanels[LinkStat]);
  FLinkFlag->setPixmap(FlagPicture(QColor(0x20, 0xa0, 0x40)));
  FLinkFlag->setGeometry(2, 1, 16, 16);
  FLinkFlag->hide();
  // Must come after all children are created, since the placement touches each of them.
  Panel_StatusResize();
}

int TMainStatusBar::PanelWidth(TPanel panel) { return PanelSpecs[panel].width; }

QWidget *TMainStatusBar::HintLinePanel() const { return FHintLine; }

void TMainStatusBar::SetHintLine(const QString &text, bool repaintNow, bool highlight) {
  FHighlighted = highlight;
  QPalette palette = FHintLine->palette();
  // The normal colour is taken from the bar's own palette, because the label's may still hold the
  // maroon of an earlier call.
  palette.setColor(QPalette::WindowText, highlight ? QColor(0x80, 0x00, 0x00)
                                                   : this->palette().color(QPalette::WindowText));
  FHintLine->setPalette(palette);
  if (text.isEmpty()) {
    FHintLine->clear();
  } else {
    // A label shows "&" as written, so nothing needs escaping here.
    qsizetype first = 0;
    while (first < text.size() && text.at(first) == QLatin1Char(' ')) ++first;
    // "   Ready" becomes "  Ready"; a text of blanks alone leaves just the two blanks. HintLine()
    // returns the text with them.
    FHintLine->setText(QStringLiteral("  ") + text.mid(first));
  }
  // Paints at once rather than through the event loop, which a busy caller may not get back to for
  // a while.
  if (repaintNow) FHintLine->repaint();
}

QString TMainStatusBar::HintLine() const { return FHintLine->text(); }

void TMainStatusBar::ShowProgress(int maximum, const QString &caption) {
  if (maximum > 0) {
    FProgressCaption->setText(QLatin1Char(' ') + caption);
    FProgressBar->setRange(0, maximum);
    FProgressBar->setValue(0);
    FHintLine->hide();
    FProgressPanel->show();
    FProgressPanel->repaint();
  } else {
    FProgressPanel->hide();
    FHintLine->show();
  }
}

void TMainStatusBar::StepProgress(int delta) {
  // QProgressBar ignores values outside its range, so the sum is clamped: at 95 of 100, a step of
  // 10 ends at 100 instead of staying at 95.
  FProgressBar->setValue(qBound(FProgressBar->minimum(), FProgressBar->value() + delta,
                                FProgressBar->maximum()));
}

// isHidden() reports the panel's own state, so the answer holds even while the window itself is
// not on screen.
bool TMainStatusBar::ProgressShown() const { return !FProgressPanel->isHidden(); }
int TMainStatusBar::ProgressValue() const { return FProgressBar->value(); }
int TMainStatusBar::ProgressMaximum() const { return FProgressBar->maximum(); }
QString TMainStatusBar::ProgressCaption() const { return FProgressCaption->text(); }

void TMainStatusBar::SetPanel(TPanel panel, const QString &text, bool flag) {
  FPanels[panel]->setText(text);
  // The flag argument has no effect on the other panels, which have no picture.
  if (panel == AttachmentStat) FAttachmentFlag->setVisible(flag);
  if (panel == LinkStat) FLinkFlag->setVisible(flag);
}

QString TMainStatusBar::PanelText(TPanel panel) const { return FPanels[panel]->text(); }

bool TMainStatusBar::FlagVisible(TPanel panel) const {
  if (panel == AttachmentStat) return !FAttachmentFlag->isHidden();
  if (panel == LinkStat) return !FLinkFlag->isHidden();
  return false;
}

void TMainStatusBar::resizeEvent(QResizeEvent *event) {
  QFrame::resizeEvent(event);
  Panel_StatusResize();
}

void TMainStatusBar::Panel_StatusResize() {
  // From the right edge: 4 pixels of margin, then each panel 2 pixels left of the previous.
  int x = contentsRect().width() - 4 + 2;
  // Going backwards puts AttachmentStat at the right edge and NodeTime innermost. With a contents
  // width of 800, AttachmentStat starts at 726 and NodeTime at 418, which leaves 416 for the hint
  // line.
  for (int i = PanelCount - 1; i >= 0; --i) {
    x -= 2 + PanelSpecs[i].width;
    FPanels[i]->setGeometry(x, 0, PanelSpecs[i].width, BarHeight);
  }
  const int rest = qMax(0, x - 2);
  FHintLine->setGeometry(0, 0, rest, BarHeight);
  FProgressPanel->setGeometry(0, 0, rest, BarHeight);
  FProgressCaption->setGeometry(2, 0, qMax(0, qMin(rest, ProgressLeft) - 2), BarHeight);
  // Reads the panel's new size, so its geometry has to be set first. The bound keeps a narrow
  // window from producing a negative width.
  const int barWidth = qBound(0, FProgressPanel->contentsRect().width() - 148, ProgressMaxWidth);
  FProgressBar->setGeometry(ProgressLeft, 4, barWidth, 10);
}

bool TMainStatusBar::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    for (int i = 0; i < PanelCount; ++i) {
      if (watched == FPanels[i]) emit PanelDoubleClicked(static_cast<TPanel>(i));
    }
  }
  // The double click is only observed, not consumed, so the label still receives it.
  return QFrame::eventFilter(watched, event);
}
