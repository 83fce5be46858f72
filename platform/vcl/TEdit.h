/*
 * A one-line text box whose text is read and set as UnicodeString rather than QString.
 */
#pragma once
#include "UnicodeString.h"

#include <QLineEdit>

class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

    UnicodeString Text() const { return UnicodeString(text()); }
    void SetText(const UnicodeString& text) { setText(text.qstring()); }
};
