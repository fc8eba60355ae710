#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QList>

class QCheckBox;
class QColorDialog;
class QFontDialog;
class QLabel;
class QPushButton;
class QTabWidget;
class __TViewerOptions;

// The options dialog: four pages of display and behaviour options, previews of the three pane
// fonts and background colours, and two buttons that clear the history lists at once.
// Everything else is written only by OK; Cancel writes nothing. The page that was active when
// the last dialog of this run closed is the first one shown.
class TDlgBox_Options : public QDialog {
  Q_OBJECT
 public:
  // options is not owned and must outlive the dialog.
  explicit TDlgBox_Options(__TViewerOptions *options, QWidget *parent = nullptr);
  ~TDlgBox_Options() override;

  // One check box and the option it edits.
  struct TCheckBinding {
    const char *name;
    const char *caption;
    bool (__TViewerOptions::*read)() const;
    void (__TViewerOptions::*write)(bool);
  };
  // Every check box of the four pages, in the order they are read and written.
  static const QList<TCheckBinding> &CheckBindings();

  // The font and background a preview panel shows.
  struct TPreview {
    QLabel *panel = nullptr;
    QFont font;
    QColor fontColor;
    QColor background;
  };
  const TPreview &OutlinePreview() const { return FOutline; }
  const TPreview &TextPreview() const { return FText; }
  const TPreview &AttachmentPreview() const { return FAttachment; }

  // The remembered page of this run (0 General, 1 Outline, 2 Text, 3 Attachment).
  static int RememberedPage();
  static void ForgetRememberedPage();

  void OKBtnClick();
  void Btn_OutlineFontClick();
  void Btn_DefTextFontClick();
  void Btn_ListviewFontClick();
  void Btn_OutlineFontColorClick();
  void Btn_DefTextFontColorClick();
  void Btn_ListviewFontColorClick();
  void Btn_OutlineBkColorClick();
  void Btn_EditorBkColorClick();
  void Btn_AttachmentBkColorClick();
  void Btn_ClearReopenFilesClick();
  void Btn_PurgeFindStringsClick();

  QTabWidget *PageControl1 = nullptr;
  // Serve the font and background buttons; each opening starts from the preview's value.
  QFontDialog *FontDialog1 = nullptr;
  QColorDialog *ColorDialog1 = nullptr;
  QPushButton *OKBtn = nullptr;
  QPushButton *CancelBtn = nullptr;

 private:
  void FormCreate();
  void FormDestroy();
  QWidget *NewPage(const char *name, const QString &title);
  // The buttons beside a preview panel: its font, the font's colour and the background.
  struct TPreviewButtons {
    const char *font;
    QString fontCaption;
    void (TDlgBox_Options::*fontClick)();
    const char *fontColour;
    void (TDlgBox_Options::*fontColourClick)();
    const char *background;
    void (TDlgBox_Options::*backgroundClick)();
  };
  void AddPreview(QWidget *page, TPreview &preview, const char *panelName, const QString &caption,
                  const TPreviewButtons &buttons);
  void ChooseFont(TPreview &preview);
  void ChooseFontColour(TPreview &preview);
  void ChooseColour(TPreview &preview);
  static void ShowPreview(const TPreview &preview);
  static void LoadPreview(TPreview &preview, const QString &description, const QString &defaultFace,
                          int defaultColour, int background);
  static QString EncodePreviewFont(const TPreview &preview);

  __TViewerOptions *FOptions;
  QList<QCheckBox *> FCheckBoxes;  // parallel to CheckBindings()
  TPreview FOutline;
  TPreview FText;
  TPreview FAttachment;
};
