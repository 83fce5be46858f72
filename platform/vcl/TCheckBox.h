#pragma once
#include <QCheckBox>

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// A two-state box: it is ticked or not, by the user's click or by SetState.
class TCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TCheckBox(QWidget* parent = nullptr) : QCheckBox(parent) {}

    TCheckBoxState State() const { return isChecked() ? cbChecked : cbUnchecked; }
    // No box here has a third state, so cbGrayed unticks it.
    void SetState(TCheckBoxState state) { setChecked(state == cbChecked); }
};
