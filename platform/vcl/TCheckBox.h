#pragma once
#include <QCheckBox>

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// A two-state box, ticked or not by the user's click; no box here has the
// third state.
class TCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TCheckBox(QWidget* parent = nullptr) : QCheckBox(parent) {}

    TCheckBoxState State() const { return isChecked() ? cbChecked : cbUnchecked; }
};
