#include "TComboBox.h"

#include "EventDispatch.h"
#include "Exception.h"

#include <QLineEdit>

namespace {

class ComboBoxItems : public TStrings {
public:
    explicit ComboBoxItems(QComboBox* box) : box_(box) {}

    int Count() const override { return box_->count(); }

    UnicodeString Strings(int index) const override {
        if (index < 0 || index >= box_->count())
            throw Exception("Item index " + UnicodeString(index) +
                            " is out of range (the combo box has " + UnicodeString(Count()) +
                            " items).");
        return UnicodeString(box_->itemText(index));
    }

    int Add(const UnicodeString& line) override {
        const bool noneSelected = box_->currentIndex() < 0;
        const QString shown = box_->currentText();
        box_->addItem(line.qstring());
        // Qt selects the first item put into an empty box; only the program's
        // own choice or the user's pick may select.
        if (noneSelected && box_->currentIndex() >= 0) {
            box_->setCurrentIndex(-1);
            box_->setEditText(shown);
        }
        return box_->count() - 1;
    }

    void Clear() override {
        box_->clear();
        box_->clearEditText();
    }

private:
    QComboBox* box_;
};

} // namespace

TComboBox::TComboBox(QWidget* parent)
    : QComboBox(parent), items_(std::make_unique<ComboBoxItems>(this)) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Qt takes an item's name, typed or completed, as a pick once the typing
    // ends (Return or leaving the box); here only a pick from the list is one.
    // The disconnect below cuts a connection Qt makes inside QComboBox, not
    // one of its documented signals: after a Qt upgrade, TypedTextTest shows
    // at once whether typing and Return still raise no OnSelect.
    setCompleter(nullptr);
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    connect(this, &QComboBox::activated, this,
            [this] { DispatchEvent([this] { emit OnSelect(this); }); });
}

TComboBox::~TComboBox() = default;

int TComboBox::ItemIndex() const {
    const int index = currentIndex();
    if (index < 0 || currentText() != itemText(index))
        return -1;
    return index;
}

void TComboBox::SetItemIndex(int index) {
    if (index < 0 || index >= count()) {
        setCurrentIndex(-1);
        clearEditText();
        return;
    }
    setCurrentIndex(index);
    // The index may already be current while the box shows typed text.
    setEditText(itemText(index));
}
