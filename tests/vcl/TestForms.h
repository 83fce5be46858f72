#pragma once
#include "TForm.h"
#include "ui_BoundForm.h"
#include "ui_UnboundForm.h"

// Its form file binds both events to handlers it has.
class TBoundForm : public TForm, public Ui_TBoundForm {
    Q_OBJECT
public:
    explicit TBoundForm(TComponent* Owner) : TForm(Owner) {
        BuildFromResource([this] { setupUi(this); });
    }

    int clicks = 0;
    int selects = 0;

public slots:
    void Button1Click(TObject*) { ++clicks; }
    void ComboBox1Select(TObject*) { ++selects; }
};

// Its form file binds Button2 to a misspelt handler name.
class TUnboundForm : public TForm, public Ui_TUnboundForm {
    Q_OBJECT
public:
    explicit TUnboundForm(TComponent* Owner) : TForm(Owner) {
        BuildFromResource([this] { setupUi(this); });
    }

public slots:
    void Button1Click(TObject*) {}
    void Button2Click(TObject*) {}
};
