// Reads both form files as XML and holds them to the window's layout table:
// a pixel or a name gone wrong here is invisible to every other test.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

// Readable failures instead of byte dumps.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {
// One XML element as parse builds it: its tag, its attributes, the non-blank text directly inside
// it joined in order, and its child elements in document order.
struct Node {
    QString tag;
    QXmlStreamAttributes attributes;
    QString text;
    std::vector<Node> children;

    QString attribute(const char* name) const { return attributes.value(name).toString(); }
    // Looks only at direct children, not deeper descendants, and keeps document order; the
    // pointers stay valid only while this node's children vector is not changed.
    std::vector<const Node*> all(const char* childTag) const {
        std::vector<const Node*> found;
        for (const Node& child : children)
            if (child.tag == childTag)
                found.push_back(&child);
        return found;
    }
    // The first direct child with that tag, or nullptr when there is none.
    const Node* first(const char* childTag) const {
        auto found = all(childTag);
        return found.empty() ? nullptr : found.front();
    }
    // Gives an empty QString both for an absent child and for a child with no text, so a caller
    // cannot tell the two apart.
    QString textOf(const char* childTag) const {
        const Node* child = first(childTag);
        return child ? child->text : QString();
    }
};

// Builds the tree with a stack of open elements: a start tag appends a child to the innermost open
// element and opens it, and an end tag closes it. Failures are recorded with EXPECT, not ASSERT,
// so a file that cannot be opened or read gives a partial or empty tree, and the callers' null
// checks then stop the test.
Node parse(const QString& path) {
    Node document;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    // The document node sits at the bottom of the stack and a well-formed file never pops it, so
    // back() always has an element to append to.
    std::vector<Node*> open{&document};
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            open.back()->children.push_back({xml.name().toString(), xml.attributes(), {}, {}});
            // The pointer is to the child just appended. Its parent's vector can only grow again
            // after this child's end tag has popped it, so no stale pointer is ever used; the
            // parent's own pointer lives in the grandparent's vector, which does not grow while
            // the parent is open.
            open.push_back(&open.back()->children.back());
            break;
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Whitespace-only runs between tags are dropped, so the file's indentation adds
            // nothing to any text; text that arrives in several runs is joined.
            if (!xml.isWhitespace())
                open.back()->text += xml.text();
            break;
        default:
            break;
        }
    }
    // After an XML error atEnd is already true, so the loop stops early and this check is what
    // reports a malformed file.
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return document;
}

// Fields in the form file's order of x, y, width, height; the defaulted == lets EXPECT_EQ compare
// whole rectangles.
struct Rect {
    int left, top, width, height;
    bool operator==(const Rect&) const = default;
};
// Lets gtest print a Rect that does not match, for example as 40, 42, 89 x 14.
std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.left << ", " << r.top << ", " << r.width << " x " << r.height;
}

// name -> value element of each <property> of a widget.
std::map<QString, const Node*> propertiesOf(const Node& widget) {
    std::map<QString, const Node*> properties;
    // A property with no child element maps to nullptr, and when a name appears twice the later
    // property wins.
    for (const Node* property : widget.all("property"))
        properties[property->attribute("name")] =
            property->children.empty() ? nullptr : &property->children.front();
    return properties;
}

// All -1 for an absent value or for one that is not a rect; no expected place uses it, so such a
// mismatch is plain to see in the failure.
Rect rectOf(const Node* value) {
    if (!value || value->tag != "rect")
        return {-1, -1, -1, -1};
    return {value->textOf("x").toInt(), value->textOf("y").toInt(), value->textOf("width").toInt(),
            value->textOf("height").toInt()};
}

// The 64-bit form's layout, bar by bar and then the controls around the grid.
struct Bar {
    // The three controls of one bar of the grid; number is the digit that ends each of their
    // names.
    int number;
    Rect checkBox, chordSelector, lineBox;
};
// Four bars to a row, with left edges near 40, 159, 277 and 396; the fourth row uses taller check
// boxes (97 x 17) than rows 1 to 3 (89 x 14).
const Bar bars[] = {
    {1, {40, 42, 89, 14}, {40, 56, 100, 21}, {40, 83, 100, 21}},
    {2, {159, 42, 89, 14}, {159, 56, 99, 21}, {159, 82, 99, 21}},
    {3, {277, 42, 89, 14}, {277, 56, 100, 21}, {277, 82, 100, 21}},
    {4, {396, 42, 89, 14}, {396, 56, 100, 21}, {396, 82, 100, 21}},
    {5, {40, 109, 89, 14}, {40, 124, 100, 21}, {40, 151, 100, 21}},
    {6, {159, 109, 89, 14}, {159, 124, 99, 21}, {159, 151, 99, 21}},
    {7, {277, 109, 89, 14}, {277, 124, 100, 21}, {277, 151, 100, 21}},
    {8, {396, 109, 89, 14}, {396, 124, 100, 21}, {396, 151, 100, 21}},
    {9, {40, 181, 89, 14}, {40, 196, 100, 21}, {40, 223, 100, 21}},
    {10, {159, 181, 89, 14}, {159, 196, 99, 21}, {159, 223, 99, 21}},
    {11, {277, 181, 89, 14}, {277, 196, 100, 21}, {277, 223, 100, 21}},
    {12, {396, 181, 89, 14}, {396, 196, 100, 21}, {396, 223, 100, 21}},
    {13, {41, 253, 97, 17}, {40, 269, 100, 21}, {40, 296, 100, 21}},
    {14, {159, 253, 97, 17}, {159, 269, 99, 21}, {159, 296, 99, 21}},
    {15, {277, 253, 97, 17}, {277, 269, 100, 21}, {277, 296, 100, 21}},
    {16, {398, 253, 97, 17}, {397, 269, 99, 21}, {397, 296, 100, 21}},
};
// A control outside the grid, named outright, with the class, place and text it must have.
struct Other {
    const char* name;
    const char* className;
    Rect place;
    const char* text; // caption or text, nullptr for none
};
const Other others[] = {
    {"Edit20", "TEdit", {40, 8, 294, 21}, "data.txt"},
    {"Button4", "TButton", {340, 8, 75, 25}, "open"},
    {"Button3", "TButton", {421, 8, 75, 25}, "save"},
    {"Label1", "TLabel", {40, 327, 27, 13}, "Loop:"},
    {"Label2", "TLabel", {119, 327, 36, 13}, "Tempo:"},
    {"Label3", "TLabel", {200, 327, 28, 13}, "b - #:"},
    {"ComboBox20", "TComboBox", {40, 346, 66, 21}, nullptr},
    {"ComboBox21", "TComboBox", {119, 346, 66, 21}, nullptr},
    {"ComboBox22", "TComboBox", {200, 346, 66, 21}, nullptr},
    {"Button1", "TButton", {280, 345, 75, 25}, "make"},
    {"Button2", "TButton", {361, 345, 75, 25}, "play"},
    {"Button5", "TButton", {442, 345, 75, 25}, "stop"},
};
// Where the 32-bit form places controls differently.
const std::pair<const char*, Rect> placesIn32Bit[] = {
    {"ComboBox3", {277, 55, 100, 21}},  {"ComboBox4", {396, 55, 100, 21}},
    {"CheckBox1", {40, 44, 89, 14}},    {"CheckBox2", {159, 44, 89, 14}},
    {"CheckBox3", {277, 44, 89, 14}},   {"CheckBox4", {396, 44, 89, 14}},
    {"CheckBox5", {40, 111, 89, 14}},   {"CheckBox6", {159, 112, 89, 14}},
    {"CheckBox7", {277, 111, 89, 14}},  {"CheckBox8", {396, 112, 89, 14}},
    {"CheckBox9", {40, 183, 89, 14}},   {"CheckBox10", {159, 184, 89, 14}},
    {"CheckBox11", {277, 184, 89, 14}}, {"CheckBox12", {396, 184, 89, 14}},
    {"CheckBox13", {41, 255, 97, 17}},  {"CheckBox14", {159, 255, 97, 17}},
    {"CheckBox15", {280, 256, 97, 17}}, {"CheckBox16", {398, 254, 97, 17}},
};

// What one named control must be: its class, its geometry, and its text, which stays empty when it
// sets none.
struct Expected {
    QString className;
    Rect place;
    QString text;
};
// Builds the 64-bit table from bars and others, keyed by control name, and then overwrites only
// the places that the 32-bit form changes. at() throws for a name not already in the table, so
// placesIn32Bit can only move known controls. For bar 3, CheckBox3, ComboBox3 and Edit3 go in at
// 277,42, 277,56 and 277,82. The 32-bit form then moves CheckBox3 to 277,44 and ComboBox3 to
// 277,55, and Edit3 stays where it is.
std::map<QString, Expected> expectedControls(bool is32Bit) {
    std::map<QString, Expected> controls;
    for (const Bar& bar : bars) {
        const QString n = QString::number(bar.number);
        // Grid controls get no text, so for them only the checked or editable setting is wanted
        // below.
        controls["CheckBox" + n] = {"TCheckBox", bar.checkBox, {}};
        controls["ComboBox" + n] = {"TComboBox", bar.chordSelector, {}};
        controls["Edit" + n] = {"TEdit", bar.lineBox, {}};
    }
    for (const Other& other : others)
        controls[other.name] = {other.className, other.place, other.text};
    if (is32Bit)
        for (const auto& [name, place] : placesIn32Bit)
            controls.at(name).place = place;
    return controls;
}

// The order is irregular, so it is spelled out: fifteen names by hand and then runs of numbered
// names, 57 in all. That is every control except the three labels.
QStringList expectedTabOrder() {
    QStringList order{"ComboBox1",  "Edit1",      "Button1",   "Button2", "Button3",
                      "Button4",    "ComboBox2",  "Edit2",     "Edit3",   "ComboBox3",
                      "ComboBox21", "ComboBox20", "ComboBox4", "Edit4",   "Edit20"};
    // Appends prefix plus i for each i from `from` to `to` inclusive, so run("ComboBox", 5, 8)
    // adds ComboBox5, ComboBox6, ComboBox7 and ComboBox8.
    auto run = [&order](const char* prefix, int from, int to) {
        for (int i = from; i <= to; i++)
            order << prefix + QString::number(i);
    };
    run("ComboBox", 5, 8);
    run("Edit", 5, 8);
    run("ComboBox", 9, 12);
    run("Edit", 9, 12);
    order << "CheckBox1"
          << "ComboBox22";
    run("CheckBox", 2, 12);
    order << "Button5";
    run("Edit", 13, 16);
    run("CheckBox", 13, 16);
    run("ComboBox", 13, 16);
    return order;
}

// One deliverable's form: the name that labels the test instance, the path of its form file, and
// whether it has the 32-bit layout.
struct FormFile {
    const char* deliverable;
    const char* path;
    bool is32Bit;
};
// Makes gtest show only the deliverable's name when it prints the parameter.
void PrintTo(const FormFile& file, std::ostream* out) {
    *out << file.deliverable;
}

// Each test gets a freshly parsed copy of one form file; ui is its root element and form is the
// single top-level widget.
class FormFileTest : public testing::TestWithParam<FormFile> {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can dereference ui
    // and form without checking them.
    void SetUp() override {
        document = parse(GetParam().path);
        ui = document.first("ui");
        ASSERT_NE(ui, nullptr);
        form = ui->first("widget");
        ASSERT_NE(form, nullptr);
    }
    // ui and form point into this tree, so document must not be reassigned or changed after SetUp
    // has set them.
    Node document;
    const Node* ui = nullptr;
    const Node* form = nullptr;
};
} // namespace

// The window is 537 x 378 with no layout, so every control is placed by its own absolute geometry,
// which the other tests check.
TEST_P(FormFileTest, FormSettings) {
    EXPECT_EQ(ui->textOf("class"), QString("TForm2"));
    EXPECT_EQ(ui->all("widget").size(), 1u);
    EXPECT_EQ(form->attribute("class"), QString("QWidget"));
    EXPECT_EQ(form->attribute("name"), QString("Form2"));
    auto properties = propertiesOf(*form);
    EXPECT_EQ(rectOf(properties["geometry"]), (Rect{0, 0, 537, 378}));
    ASSERT_NE(properties["windowTitle"], nullptr);
    EXPECT_EQ(properties["windowTitle"]->text, QString("Zarvane ver1.0"));
    // 8 pt at 96 dpi is the 11 px of the layout.
    ASSERT_NE(properties["font"], nullptr);
    EXPECT_EQ(properties["font"]->textOf("family"), QString("Tahoma"));
    EXPECT_EQ(properties["font"]->textOf("pointsize"), QString("8"));
    // Any layout element would make the controls' positions depend on it rather than on the
    // geometry compared below.
    EXPECT_EQ(form->all("layout").size(), 0u);
}

// The 32-bit form must have no window icon at all. The 64-bit one must name its icon by resource
// path and include a resource file that lists exactly that one picture, and the picture must exist
// on disk.
TEST_P(FormFileTest, OnlyThe64BitFormCarriesTheNoteAsWindowIcon) {
    const Node* icon = propertiesOf(*form)["windowIcon"];
    if (GetParam().is32Bit) {
        EXPECT_EQ(icon, nullptr);
        return;
    }
    ASSERT_NE(icon, nullptr);
    const QString iconPath = icon->textOf("normaloff");
    EXPECT_EQ(iconPath, QString(":/icons/zarvane-16.png"));

    // The resource file the form includes must really hold that picture.
    const Node* resources = ui->first("resources");
    ASSERT_NE(resources, nullptr);
    const Node* include = resources->first("include");
    ASSERT_NE(include, nullptr);
    // The include's location is resolved against the form file's folder, and each file the
    // resource file lists is resolved against the resource file's own folder.
    const QString qrcPath =
        QFileInfo(GetParam().path).dir().filePath(include->attribute("location"));
    Node qrc = parse(qrcPath);
    const Node* rcc = qrc.first("RCC");
    ASSERT_NE(rcc, nullptr);
    QStringList listed;
    for (const Node* resource : rcc->all("qresource"))
        for (const Node* file : resource->all("file")) {
            // Builds the path as ":" + prefix + "/" + file; with a prefix of /icons and a file
            // zarvane-16.png this gives :/icons/zarvane-16.png.
            listed << ":" + resource->attribute("prefix") + "/" + file->text;
            EXPECT_TRUE(QFileInfo(QFileInfo(qrcPath).dir().filePath(file->text)).isFile())
                << file->text.toStdString();
        }
    // Compared as a whole list, so a second listed file or a different prefix fails as well.
    EXPECT_EQ(listed, QStringList{iconPath});
}

// Walks only the top-level widgets. Each must appear once, be a known name, have its class and
// geometry, and set exactly the properties wanted for it.
TEST_P(FormFileTest, EveryControlHasItsClassPlaceAndSettings) {
    const auto expected = expectedControls(GetParam().is32Bit);
    std::set<QString> seen;
    for (const Node* widget : form->all("widget")) {
        const QString name = widget->attribute("name");
        SCOPED_TRACE(name.toStdString());
        // insert returns false as its second value for a name already seen, so a repeated widget
        // fails here.
        EXPECT_TRUE(seen.insert(name).second) << "twice";
        auto found = expected.find(name);
        if (found == expected.end()) {
            ADD_FAILURE() << "not a control of the form";
            continue;
        }
        const Expected& control = found->second;
        EXPECT_EQ(widget->attribute("class"), control.className);
        // Any child that is not a property, such as an item, a layout or an inner widget, gives
        // one failure of its own.
        for (const Node& child : widget->children)
            EXPECT_EQ(child.tag, QString("property")) << "no items, layouts or inner widgets";

        auto properties = propertiesOf(*widget);
        EXPECT_EQ(rectOf(properties["geometry"]), control.place);
        // Geometry has been checked, so it is removed; everything left in the map must be one of
        // the wanted settings below.
        properties.erase("geometry");
        // Whatever else a control sets, it sets on purpose.
        std::map<QString, QString> settings;
        for (const auto& [property, value] : properties)
            settings[property] = value ? value->tag + ":" + value->text : QString();
        std::map<QString, QString> wanted;
        // Only controls with a text in others get one wanted here: the buttons, the labels and
        // Edit20.
        if (!control.text.isEmpty())
            wanted["text"] = "string:" + control.text;
        if (control.className == "TCheckBox")
            wanted["checked"] = "bool:true";
        if (control.className == "TComboBox")
            wanted["editable"] = "bool:true";
        // Button5 is the only control whose visibility is set, and it starts hidden.
        if (name == "Button5")
            wanted["visible"] = "bool:false";
        EXPECT_EQ(settings, wanted);
    }
    // Equal sizes, together with no unknown name and no repeated name, mean that every expected
    // control was found.
    EXPECT_EQ(seen.size(), expected.size());
}

// The custom widgets are read into class -> (base class, header), so a missing, extra or wrongly
// based promotion makes the whole map differ from the five wanted.
TEST_P(FormFileTest, ControlsArePromotedToTheClassesOfTheProgram) {
    std::map<QString, std::pair<QString, QString>> promotions;
    const Node* customWidgets = ui->first("customwidgets");
    ASSERT_NE(customWidgets, nullptr);
    for (const Node* custom : customWidgets->all("customwidget"))
        promotions[custom->textOf("class")] = {custom->textOf("extends"), custom->textOf("header")};
    const std::map<QString, std::pair<QString, QString>> wanted{
        {"TButton", {"QPushButton", "TButton.h"}},   {"TCheckBox", {"QCheckBox", "TCheckBox.h"}},
        {"TComboBox", {"QComboBox", "TComboBox.h"}}, {"TEdit", {"QLineEdit", "TEdit.h"}},
        {"TLabel", {"QLabel", "TLabel.h"}},
    };
    EXPECT_EQ(promotions, wanted);
}

// The tabstop texts, in file order, must equal expectedTabOrder's 57 names exactly.
TEST_P(FormFileTest, TabOrder) {
    const Node* tabStops = ui->first("tabstops");
    ASSERT_NE(tabStops, nullptr);
    QStringList order;
    for (const Node* stop : tabStops->all("tabstop"))
        order << stop->text;
    EXPECT_EQ(order, expectedTabOrder());
}

// A multiset, so the order in the file does not matter, but a binding given twice is counted twice
// and fails against the seven.
TEST_P(FormFileTest, ExactlyTheSevenEventBindings) {
    const Node* connections = ui->first("connections");
    ASSERT_NE(connections, nullptr);
    std::multiset<QString> bindings;
    for (const Node* c : connections->all("connection"))
        bindings.insert(c->textOf("sender") + " " + c->textOf("signal") + " -> " +
                        c->textOf("receiver") + " " + c->textOf("slot"));
    const std::multiset<QString> wanted{
        "Button1 OnClick(TObject*) -> Form2 Button1Click(TObject*)",
        "Button2 OnClick(TObject*) -> Form2 Button2Click(TObject*)",
        "Button3 OnClick(TObject*) -> Form2 Button3Click(TObject*)",
        "Button4 OnClick(TObject*) -> Form2 Button4Click(TObject*)",
        "Button5 OnClick(TObject*) -> Form2 Button5Click(TObject*)",
        "ComboBox20 OnSelect(TObject*) -> Form2 ComboBox20Select(TObject*)",
        "ComboBox22 OnSelect(TObject*) -> Form2 ComboBox22Select(TObject*)",
    };
    EXPECT_EQ(bindings, wanted);
}

// Runs every FormFileTest once for each form, Kestrum with the 64-bit layout and Zarvane with the
// 32-bit one, and names each instance after its deliverable.
INSTANTIATE_TEST_SUITE_P(BothDeliverables, FormFileTest,
                         testing::Values(FormFile{"Kestrum", KESTRUM_FORM, false},
                                         FormFile{"Zarvane", ZARVANE_FORM, true}),
                         [](const auto& info) { return std::string(info.param.deliverable); });
