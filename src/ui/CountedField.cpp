/*
 * Puts a line edit in a row with a label that counts its characters against the office text limit
 * and turns red above it, without stopping the typing.
 */
#include "ui/CountedField.h"

#include "core/OfficeText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

QWidget *CountedField(QLineEdit *field) {
  auto *count = new QLabel;
  count->setObjectName(field->objectName() + QStringLiteral("Count"));
  const auto show = [field, count] {
    const int length = static_cast<int>(field->text().length());
    count->setText(QStringLiteral("%1 از %2 نویسه").arg(length).arg(kOfficeTextMaxLength));
    count->setStyleSheet(length > kOfficeTextMaxLength ? QStringLiteral("color: #c00000;")
                                                       : QString());
  };
  QObject::connect(field, &QLineEdit::textChanged, count, show);
  // Fills the label for the text already present, as textChanged reports only later changes.
  show();
  auto *row = new QWidget;
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(field, 1);
  layout->addWidget(count);
  return row;
}
