#pragma once
#include <QEvent>
#include <QLabel>

#include <algorithm>

// A caption that sizes its label: the label grows to fit its text once it is
// polished for showing, so a wider stand-in for the form's font never clips
// it. It never shrinks, and its place stays as the form file sets it.
class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr) : QLabel(parent) {}

protected:
    bool event(QEvent* e) override {
        const bool handled = QLabel::event(e);
        if (e->type() == QEvent::Polish)
            resize(std::max(width(), sizeHint().width()), height());
        return handled;
    }
};
