/*
 * Lays out a modeless form with a text field, two options and two buttons, and reports a press of
 * Find Next as a signal carrying the field's text and both options. It does no searching itself;
 * that is left to the receiver. The button follows the field and is enabled only while there is
 * text, so a press does not send an empty string.
 */
#include "RxFindDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TRxFindDialog::TRxFindDialog(QWidget *parent)
    : QDialog(parent),
      m_Text(new QLineEdit(this)),
      m_WholeWord(new QCheckBox(tr("Match &whole word only"), this)),
      m_MatchCase(new QCheckBox(tr("Match &case"), this)),
      m_FindNext(new QPushButton(tr("&Find Next"), this)) {
  setWindowTitle(tr("Find"));
  setModal(false);

  auto *label = new QLabel(tr("Fi&nd what:"), this);
  label->setBuddy(m_Text);
  auto *row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(m_Text, 1);

  auto *buttons = new QDialogButtonBox(Qt::Vertical, this);
  buttons->addButton(m_FindNext, QDialogButtonBox::ActionRole);
  buttons->addButton(QDialogButtonBox::Cancel);
  // Enter in the text field then acts as a press of Find Next.
  m_FindNext->setDefault(true);
  // The field starts empty and textChanged has not fired yet, so the button has to start disabled.
  m_FindNext->setEnabled(false);

  auto *left = new QVBoxLayout;
  left->addLayout(row);
  left->addWidget(m_WholeWord);
  left->addWidget(m_MatchCase);
  left->addStretch();
  auto *layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addWidget(buttons);

  connect(m_Text, &QLineEdit::textChanged, this,
          [this](const QString &text) { m_FindNext->setEnabled(!text.isEmpty()); });
  connect(m_FindNext, &QPushButton::clicked, this, [this] {
    emit FindNextRequested(m_Text->text(), m_MatchCase->isChecked(), m_WholeWord->isChecked());
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TRxFindDialog::SetFindText(const QString &text) {
  m_Text->setText(text);
  // With the whole text selected, the first key typed replaces it.
  m_Text->selectAll();
  m_Text->setFocus();
}

QString TRxFindDialog::FindText() const {
  return m_Text->text();
}
bool TRxFindDialog::MatchCase() const {
  return m_MatchCase->isChecked();
}
bool TRxFindDialog::WholeWord() const {
  return m_WholeWord->isChecked();
}
