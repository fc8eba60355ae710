#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class __TViewerOptions;

// The find dialog: the search text with the find history, the scopes, the direction and the
// options. It edits only the options store, and only when closed with "&Find".
class TDlgBox_FindText : public QDialog {
  Q_OBJECT

 public:
  // options is not owned.
  explicit TDlgBox_FindText(__TViewerOptions *options, QWidget *parent = nullptr);

  void FormCreate();
  void Btn_FindClick();
  void CB_SubNodesClick();
  void CBL_FindStrChange();
  void CBL_FindStrExit();

  // The direction group: 0 "Search above", 1 "Search below".
  int Direction() const;
  void SetDirection(int item);

  QLabel *Label_FindTxt;
  QComboBox *CBL_FindStr;
  QPushButton *Btn_Find;
  QPushButton *CancelBtn;
  QGroupBox *GroupBox_Scope;
  QCheckBox *CB_Outline, *CB_Editor, *CB_Filename, *CB_Filebody, *CB_LinkedFile, *CB_SubNodes;
  QGroupBox *RadioGroup_Dir;
  QRadioButton *Radio_Above, *Radio_Below;
  QGroupBox *GroupBox_Options;
  QCheckBox *CB_Case, *CB_Rewind, *CB_FoundList;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  __TViewerOptions *FOptions;
};
