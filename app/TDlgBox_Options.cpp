/*
 * Edits the viewer's options on four tabbed pages and writes them back only when OK is clicked. A
 * table of bindings ties each check box to a getter and a setter; the page builder, the loading
 * step and the OK handler walk it by the same index. Three pages also carry a preview whose font,
 * font colour and background hold the pending choice until OK encodes them. One font dialog and
 * one colour dialog serve all the previews. The two clear buttons are the exception: they act on
 * the options at once. The active page is remembered across dialogs in a file-level variable.
 */
#include "TDlgBox_Options.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "MsgBox.h"
#include "TextUtils.h"
#include "__TViewerOptions.h"

namespace {

// The page that was active when the last dialog closed; for this run only.
int GRememberedPage = 0;

// Has to match the number of NewPage calls in the constructor, and sizes both tables below.
constexpr int PageCount = 4;
// The check boxes of each page: where they start in CheckBindings() and how many there are.
constexpr int PageFirstCheck[PageCount] = {0, 4, 9, 14};
// Start plus count of one page gives the start of the next: the third page begins at 9 and has 5
// boxes, entries 9 to 13, so the fourth begins at 14. The last page ends at 19, the length of the
// binding list. A check box added to a page raises its count and the start of each later page.
constexpr int PageCheckCount[PageCount] = {4, 5, 5, 5};

}  // namespace

// Each entry holds an object name, a caption and two member-function pointers, one reading and one
// writing the option. The position matters as much as the content: FCheckBoxes is filled in this
// order and is matched to the list by index alone, so new entries belong inside the run of their
// page.
const QList<TDlgBox_Options::TCheckBinding> &TDlgBox_Options::CheckBindings() {
  using O = __TViewerOptions;
  // Built on the first call and shared afterwards, so the reference returned stays valid for the
  // rest of the run.
  static const QList<TCheckBinding> bindings = {
      // General
      {"CheckBox_LoadLast", "Load the last document on startup", &O::LoadLastFile,
       &O::SetLoadLastFile},
      {"CheckBox_LocateLast", "Locate the last item after loading", &O::LocateLastNode,
       &O::SetLocateLastNode},
      {"CheckBox_BrowseOffline", "Browse offline", &O::BrowseOffline, &O::SetBrowseOffline},
      {"CheckBox_BrowseSilent", "Browse silent without prompt", &O::BrowseSilent,
       &O::SetBrowseSilent},
      // Outline
      {"CheckBox_OutlineLines", "Show hierarchy lines", &O::TreeLinesVisible,
       &O::SetTreeLinesVisible},
      {"CheckBox_OutlineIcon", "Show icons", &O::TreeIconsVisible, &O::SetTreeIconsVisible},
      {"CheckBox_OutlineToolTips", "Tool tips", &O::TreeTipsVisible, &O::SetTreeTipsVisible},
      {"CheckBox_OutlineRowSelect", "Row select", &O::TreeRowSelVisible, &O::SetTreeRowSelVisible},
      {"CheckBox_OutlineHotTrack", "Hot track", &O::TreeHotTrackVisible,
       &O::SetTreeHotTrackVisible},
      // Text
      {"CheckBox_EditorURLDetect", "URL detection", &O::URLDetection, &O::SetURLDetection},
      {"CheckBox_URLMenu", "Action menu on clicking URL", &O::URLActionMenu, &O::SetURLActionMenu},
      {"CheckBox_EditorPlainText", "Plain text (no formats and no objects)", &O::PlainText,
       &O::SetPlainText},
      {"CheckBox_EditorWordSel", "Word selection", &O::WordSelection, &O::SetWordSelection},
      {"CheckBox_EditorWordWrap", "Word wrap", &O::WordWrap, &O::SetWordWrap},
      // Attachment
      {"CheckBox_AttachmentShowGrid", "Show grid lines", &O::GridLines, &O::SetGridLines},
      {"CheckBox_AttachmentHotTrack", "Hot track", &O::ListHotTrack, &O::SetListHotTrack},
      {"CheckBox_AttachmentRowSel", "Row select", &O::ListRowSelect, &O::SetListRowSelect},
      {"CheckBox_AttachmentIcons", "Extracting file icons", &O::ExtractIcons, &O::SetExtractIcons},
      {"CheckBox_AttachmentAutoHide", "Show/Hide automatically", &O::AutoHideAttach,
       &O::SetAutoHideAttach},
  };
  return bindings;
}

int TDlgBox_Options::RememberedPage() {
  return GRememberedPage;
}
// Affects the next dialog to be built; one that is still open stores its own page again when it is
// destroyed.
void TDlgBox_Options::ForgetRememberedPage() {
  GRememberedPage = 0;
}

// The options object is used through the pointer for the whole life of the dialog and is not owned
// by it, so it has to outlive the dialog and must not be null. The steps depend on each other: the
// tab widget has to exist before NewPage, each page before its preview, and all of them before
// FormCreate.
TDlgBox_Options::TDlgBox_Options(__TViewerOptions *options, QWidget *parent)
    : QDialog(parent), FOptions(options) {
  setObjectName(QStringLiteral("TDlgBox_Options"));
  setWindowTitle(QStringLiteral("Options"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);

  // The dialogs are created once and reused, so each Choose method sets the current value of its
  // preview before showing one; otherwise it would open with the choice made for another preview.
  FontDialog1 = new QFontDialog(this);
  FontDialog1->setObjectName(QStringLiteral("FontDialog1"));
  FontDialog1->setOption(QFontDialog::DontUseNativeDialog);
  ColorDialog1 = new QColorDialog(this);
  ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
  ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  // The pages have to be created in the order of the tables at the top, because NewPage takes its
  // check boxes by the number of tabs already present, not by name.
  QWidget *general = NewPage("TabSheet1", QStringLiteral("General"));
  auto *clearButtons = new QHBoxLayout;
  const struct {
    const char *name, *caption;
    void (TDlgBox_Options::*click)();
  } clear[] = {
      {"Btn_ClearReopenFiles", "Clear Reopen Entries", &TDlgBox_Options::Btn_ClearReopenFilesClick},
      {"Btn_PurgeFindStrings", "Clear Find History", &TDlgBox_Options::Btn_PurgeFindStringsClick}};
  for (const auto &button : clear) {
    auto *push = new QPushButton(QLatin1String(button.caption), general);
    push->setObjectName(QLatin1String(button.name));
    // An auto-default button becomes the default while it has the focus, and Enter would press it.
    // Turning this off here and on the other buttons keeps Enter with OK.
    push->setAutoDefault(false);
    connect(push, &QPushButton::clicked, this, button.click);
    clearButtons->addWidget(push);
  }
  // The cast holds because NewPage gives each page a QVBoxLayout. The row lands below the stretch
  // added there, and so at the bottom of the page.
  static_cast<QVBoxLayout *>(general->layout())->addLayout(clearButtons);

  using D = TDlgBox_Options;
  QWidget *outline = NewPage("TabSheet2", QStringLiteral("Outline"));
  // The braces fill TPreviewButtons by position: name, caption and handler of the font button,
  // then name and handler of the font colour button, then the same for the background.
  AddPreview(outline, FOutline, "Panel_OutlinePreview", QStringLiteral("Outline Area Preview"),
             {"Btn_OutlineFont", QStringLiteral("Outline Font ..."), &D::Btn_OutlineFontClick,
              "Btn_OutlineFontColor", &D::Btn_OutlineFontColorClick, "Btn_OutlineBkColor",
              &D::Btn_OutlineBkColorClick});
  QWidget *text = NewPage("TabSheet3", QStringLiteral("Text"));
  AddPreview(text, FText, "Panel_TextPreview", QStringLiteral("Text Area Preview"),
             {"Btn_DefTextFont", QStringLiteral("Default Font ..."), &D::Btn_DefTextFontClick,
              "Btn_DefTextFontColor", &D::Btn_DefTextFontColorClick, "Btn_EditorBkColor",
              &D::Btn_EditorBkColorClick});
  QWidget *attachment = NewPage("TabSheet4", QStringLiteral("Attachment"));
  AddPreview(attachment, FAttachment, "Panel_AttachmentPreview",
             QStringLiteral("Attachment Area Preview"),
             {"Btn_ListviewFont", QStringLiteral("Attachment Font ..."), &D::Btn_ListviewFontClick,
              "Btn_ListviewFontColor", &D::Btn_ListviewFontColorClick, "Btn_AttachmentBkColor",
              &D::Btn_AttachmentBkColorClick});

  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &TDlgBox_Options::OKBtnClick);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setAutoDefault(false);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(PageControl1, 1);
  layout->addLayout(buttons);

  // An index outside the four pages falls back to the first one.
  PageControl1->setCurrentIndex(
      GRememberedPage >= 0 && GRememberedPage < PageCount ? GRememberedPage : 0);
  // Needs all the check boxes and preview panels in place: it goes through the complete binding
  // list and sets colours on each panel. It also comes before the size is fixed, so that the size
  // hint reflects the loaded fonts.
  FormCreate();
  // The designed client area, or more where this desktop's fonts need it.
  setFixedSize(sizeHint().expandedTo(QSize(330, 345)));
}

// The body of the destructor runs before the child widgets are deleted, so the tab widget can
// still be asked for its page. The page is therefore remembered after OK and after Cancel alike.
TDlgBox_Options::~TDlgBox_Options() {
  FormDestroy();
}

// Creates a page with its run of check boxes and appends them to FCheckBoxes. The tab count, read
// before the page is added, is the index of the new page: with one tab present it is 1, which
// takes bindings 4 to 8. A call beyond PageCount would read past the tables.
QWidget *TDlgBox_Options::NewPage(const char *name, const QString &title) {
  const int index = PageControl1->count();
  auto *page = new QWidget;
  page->setObjectName(QLatin1String(name));
  auto *layout = new QVBoxLayout(page);
  layout->setSpacing(4);  // the check boxes stand 24 apart
  for (int i = 0; i < PageCheckCount[index]; ++i) {
    const TCheckBinding &binding = CheckBindings()[PageFirstCheck[index] + i];
    auto *check = new QCheckBox(QLatin1String(binding.caption), page);
    check->setObjectName(QLatin1String(binding.name));
    check->setMinimumHeight(20);
    layout->addWidget(check);
    // Appending page after page keeps box i next to binding i, which FormCreate and OKBtnClick
    // rely on.
    FCheckBoxes.append(check);
  }
  // Keeps the boxes together at the top; whatever is added to the layout later stands at the
  // bottom.
  layout->addStretch(1);
  PageControl1->addTab(page, title);
  return page;
}

// Adds the sample panel and its three buttons to a page made by NewPage, and stores the panel in
// the preview. Font and colours are not set here; they follow when FormCreate loads the preview.
void TDlgBox_Options::AddPreview(QWidget *page, TPreview &preview, const char *panelName,
                                 const QString &caption, const TPreviewButtons &buttons) {
  preview.panel = new QLabel(caption, page);
  preview.panel->setObjectName(QLatin1String(panelName));
  preview.panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  preview.panel->setAlignment(Qt::AlignCenter);
  // A label does not paint its own background by default; without this the background colour set
  // in ShowPreview would not be seen.
  preview.panel->setAutoFillBackground(true);
  preview.panel->setMinimumSize(160, 56);
  auto button = [this, page](const char *name, const QString &text,
                             void (TDlgBox_Options::*click)()) {
    auto *push = new QPushButton(text, page);
    push->setObjectName(QLatin1String(name));
    push->setAutoDefault(false);
    connect(push, &QPushButton::clicked, this, click);
    return push;
  };
  // The font's colour is chosen beside the font: the font dialog has no colour of its own.
  auto *grid = new QGridLayout;
  // The panel spans the three rows of the left column, beside the three buttons stacked in the
  // right one.
  grid->addWidget(preview.panel, 0, 0, 3, 1);
  grid->addWidget(button(buttons.font, buttons.fontCaption, buttons.fontClick), 0, 1);
  grid->addWidget(
      button(buttons.fontColour, QStringLiteral("Font Colour ..."), buttons.fontColourClick), 1, 1);
  grid->addWidget(
      button(buttons.background, QStringLiteral("Background ..."), buttons.backgroundClick), 2, 1);
  // Extra width goes to the panel, and the buttons keep their natural size.
  grid->setColumnStretch(0, 1);
  static_cast<QVBoxLayout *>(page->layout())->addLayout(grid);
}

// Copies the options into the controls. Fonts are stored as text descriptions, so each preview
// also gets a face and a colour to fall back on: black for the outline and the attachments, green
// for the text.
void TDlgBox_Options::FormCreate() {
  const QList<TCheckBinding> &bindings = CheckBindings();
  for (int i = 0; i < bindings.size(); ++i)
    FCheckBoxes[i]->setChecked((FOptions->*bindings[i].read)());
  const QString sansSerif = QStringLiteral("MS Sans Serif");
  LoadPreview(FOutline, FOptions->OutlineFont(), sansSerif, MyTools::clBlack,
              FOptions->OutlineBkColor());
  LoadPreview(FText, FOptions->TextDefFont(), QStringLiteral("Verdana"), MyTools::clGreen,
              FOptions->TextBkColor());
  LoadPreview(FAttachment, FOptions->AttachmentFont(), sansSerif, MyTools::clBlack,
              FOptions->AttachBkColor());
}

void TDlgBox_Options::FormDestroy() {
  GRememberedPage = PageControl1->currentIndex();
}

// The description is decoded twice, once for the font and once for the colour, since a QFont
// carries no colour. The fallback size is 9 for all three previews, while the background is used
// as given, with no fallback.
void TDlgBox_Options::LoadPreview(TPreview &preview, const QString &description,
                                  const QString &defaultFace, int defaultColour, int background) {
  const QFont font = MyTools::DecodeQFont(description, defaultFace, 9);
  preview.font = font;
  preview.fontColor = MyTools::ColorToQColor(MyTools::DecodeFontColor(description, defaultColour));
  preview.background = MyTools::ColorToQColor(background);
  ShowPreview(preview);
}

// Has to be called after each change to a preview, as the panel does not follow the fields by
// itself. The palette is taken from the panel and changed in two roles only, which leaves its
// other colours alone.
void TDlgBox_Options::ShowPreview(const TPreview &preview) {
  preview.panel->setFont(preview.font);
  QPalette palette = preview.panel->palette();
  palette.setColor(QPalette::Window, preview.background);
  palette.setColor(QPalette::WindowText, preview.fontColor);
  preview.panel->setPalette(palette);
}

// Turns a preview back into the description that LoadPreview decodes. Styles are combined as
// flags, so a bold italic font gives fsBold | fsItalic. Only bold and not bold are told apart;
// finer weights are not kept.
QString TDlgBox_Options::EncodePreviewFont(const TPreview &preview) {
  const QFont &font = preview.font;
  MyTools::TFontStyles styles = 0;
  if (font.bold()) styles |= MyTools::fsBold;
  if (font.italic()) styles |= MyTools::fsItalic;
  if (font.underline()) styles |= MyTools::fsUnderline;
  if (font.strikeOut()) styles |= MyTools::fsStrikeOut;
  // A font given in pixels has no point size; its nearest point size stands in.
  int size = font.pointSize();
  // QFont reports -1 as the point size of a font set in pixels. The size actually resolved is then
  // rounded, 9.75 to 10 for example, and held to at least 1.
  if (size <= 0) size = qMax(1, qRound(QFontInfo(font).pointSizeF()));
  return MyTools::EncodeFont(font.family(), size, MyTools::QColorToColor(preview.fontColor),
                             styles);
}

// Cancelling returns before anything is assigned, so the preview keeps its font. An accepted font
// changes the preview only; the option itself waits for OK.
void TDlgBox_Options::ChooseFont(TPreview &preview) {
  FontDialog1->setCurrentFont(preview.font);
  if (FontDialog1->exec() != QDialog::Accepted) return;
  // The font dialog offers no colour: the preview keeps its own, set by "Font Colour ...".
  preview.font = FontDialog1->selectedFont();
  ShowPreview(preview);
}

// Changes the text colour of the preview, which is later stored inside the font description rather
// than as an option of its own.
void TDlgBox_Options::ChooseFontColour(TPreview &preview) {
  ColorDialog1->setCurrentColor(preview.fontColor);
  if (ColorDialog1->exec() != QDialog::Accepted) return;
  preview.fontColor = ColorDialog1->selectedColor();
  ShowPreview(preview);
}

// The same steps for the background, which OK stores through a colour setter separate from the
// font.
void TDlgBox_Options::ChooseColour(TPreview &preview) {
  ColorDialog1->setCurrentColor(preview.background);
  if (ColorDialog1->exec() != QDialog::Accepted) return;
  preview.background = ColorDialog1->selectedColor();
  ShowPreview(preview);
}

// This handler and the eight below only pick the preview. They take no arguments because the
// button tables hold them as plain member-function pointers.
void TDlgBox_Options::Btn_OutlineFontClick() {
  ChooseFont(FOutline);
}
void TDlgBox_Options::Btn_DefTextFontClick() {
  ChooseFont(FText);
}
void TDlgBox_Options::Btn_ListviewFontClick() {
  ChooseFont(FAttachment);
}
void TDlgBox_Options::Btn_OutlineFontColorClick() {
  ChooseFontColour(FOutline);
}
void TDlgBox_Options::Btn_DefTextFontColorClick() {
  ChooseFontColour(FText);
}
void TDlgBox_Options::Btn_ListviewFontColorClick() {
  ChooseFontColour(FAttachment);
}
void TDlgBox_Options::Btn_OutlineBkColorClick() {
  ChooseColour(FOutline);
}
void TDlgBox_Options::Btn_EditorBkColorClick() {
  ChooseColour(FText);
}
void TDlgBox_Options::Btn_AttachmentBkColorClick() {
  ChooseColour(FAttachment);
}

// Takes effect as soon as the question is answered with Yes, without waiting for OK; Cancel does
// not bring the entries back.
void TDlgBox_Options::Btn_ClearReopenFilesClick() {
  if (MyTools::MsgBox(QStringLiteral("Do you really wish to clear reopen entries?"),
                      MyTools::MsgBoxYesNo | MyTools::MsgBoxIconQuestion) == MyTools::ButtonYes)
    FOptions->ClearDocHistory();
}

// Immediate as well, and likewise not undone by Cancel.
void TDlgBox_Options::Btn_PurgeFindStringsClick() {
  if (MyTools::MsgBox(QStringLiteral("Do you realy wish to clear find text history?"),
                      MyTools::MsgBoxYesNo | MyTools::MsgBoxIconQuestion) == MyTools::ButtonYes)
    FOptions->ClearSearchHistory();
}

// The one place where the edited values reach the options. Everything is written, changed or not,
// so a font option that was empty receives the full description of the fallback shown in its
// preview.
void TDlgBox_Options::OKBtnClick() {
  const QList<TCheckBinding> &bindings = CheckBindings();
  for (int i = 0; i < bindings.size(); ++i)
    (FOptions->*bindings[i].write)(FCheckBoxes[i]->isChecked());
  FOptions->SetOutlineFont(EncodePreviewFont(FOutline));
  FOptions->SetTextDefFont(EncodePreviewFont(FText));
  FOptions->SetAttachmentFont(EncodePreviewFont(FAttachment));
  FOptions->SetOutlineBkColor(MyTools::QColorToColor(FOutline.background));
  FOptions->SetTextBkColor(MyTools::QColorToColor(FText.background));
  FOptions->SetAttachBkColor(MyTools::QColorToColor(FAttachment.background));
  // Options without a control here are written back as they stand.
  FOptions->SetShowParamTable(FOptions->ShowParamTable());
  FOptions->SetShowRemovedEntries(FOptions->ShowRemovedEntries());
  FOptions->SetShowDefaultFile(FOptions->ShowDefaultFile());
  FOptions->SetAutoHideItemLink(FOptions->AutoHideItemLink());
  // Comes last, so a caller that sees the dialog accepted finds all the setters already called.
  accept();
}
