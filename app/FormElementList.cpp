/*
 * Shows lines of text in a read-only box without wrapping, so a long line stays on one row and is
 * reached by scrolling sideways.
 */
#include "FormElementList.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "FormLayout.h"

TFormElementList::TFormElementList(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Element List");
  setModal(true);
  resize(520, 560);
  MemoList = new QPlainTextEdit(this);
  MemoList->setReadOnly(true);
  MemoList->setLineWrapMode(QPlainTextEdit::NoWrap);
  MemoList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoList->setFont(FormLayout::FixedPitchFont());
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MemoList, 1);
  BTclose = FormLayout::AddCloseButton(*this, *layout, "Ok");
}

void TFormElementList::ShowLines(const std::vector<std::string>& lines) {
  QStringList text;
  for (const std::string& line : lines) text << QString::fromStdString(line);
  // Replaces the whole text, so nothing of an earlier call remains; an empty vector empties the
  // box.
  MemoList->setPlainText(text.join('\n'));
}
