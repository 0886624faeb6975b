/*
 * Checks the bindings between widgets and display keys: a load fills the controls from a JSON
 * record, a store writes their values back, and an edit runs a callback. The tests share one
 * fixture that binds several kinds of control and counts the callbacks, then compare that count or
 * the record's JSON text.
 */
#include "support/json_text.h"
#include "ui/color_button.h"
#include "ui/color_choice.h"
#include "ui/setting_bindings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

using nlohmann::ordered_json;

namespace {

// Controls of a few kinds, bound to display keys in an order of their own.
struct BoundControls
{
    QCheckBox check;
    QSpinBox spin;
    QSlider slider{Qt::Horizontal};
    QLineEdit edit;
    QLineEdit address;
    QComboBox combo;
    ColorChoice color{QStringLiteral("色"), swatch_face_style, nullptr};
    int edits = 0;
    // Members are destroyed in reverse order, so the bindings, declared last, go before the
    // controls they were bound to and the counter the callback raises.
    MonitorBindings bindings{[this] { ++edits; }};

    BoundControls()
    {
        // The record holds an entry's data, not its shown text: index 0 stores "top" and index 1
        // "bottom".
        combo.addItem(QStringLiteral("上"), QStringLiteral("top"));
        combo.addItem(QStringLiteral("下"), QStringLiteral("bottom"));
        bindings.bind(&spin, keys::FONT_SIZE);
        bindings.bind(&check, keys::FONT_BOLD);
        bindings.bind(&slider, keys::BG_OPACITY);
        bindings.bind(&edit, keys::SEPARATOR);
        bindings.bind(&address, keys::ICAL_URL, nullptr, true);
        bindings.bind(&combo, keys::COUNTDOWN_POSITION);
        bindings.bind(&color, keys::TEXT_COLOR);
        // This key has no widget: loading ignores the record and storing gives an empty array, so
        // every expected record has "clocks":[].
        bindings.bind(
            keys::CLOCKS, [](const MonitorSettings&) {}, [] { return ordered_json::array(); });
    }

    QString stored() const
    {
        // Starting from an empty object leaves only what the bindings write, in the order they
        // write it.
        MonitorSettings record = ordered_json::object();
        bindings.store(record);
        return dumped(record);
    }
};

} // namespace

class TestSettingBindings : public QObject
{
    Q_OBJECT

private slots:
    void controls_take_the_key_range();
    void load_shows_the_record_silently_data();
    void load_shows_the_record_silently();
    void every_edit_notifies_once();
    void store_writes_in_bind_order();
};

void TestSettingBindings::controls_take_the_key_range()
{
    // Nothing is loaded here, so the ranges must come from the binds alone. A spin box left at
    // Qt's own 0 to 99 could not show the font size of 150 expected further down.
    BoundControls controls;
    QCOMPARE(controls.spin.minimum(), int(keys::FONT_SIZE.minimum));
    QCOMPARE(controls.spin.maximum(), int(keys::FONT_SIZE.maximum));
    QCOMPARE(controls.slider.minimum(), int(keys::BG_OPACITY.minimum));
    QCOMPARE(controls.slider.maximum(), int(keys::BG_OPACITY.maximum));
}

void TestSettingBindings::load_shows_the_record_silently_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("missing keys: the defaults")
        << QByteArray("{}")
        << QByteArray(R"({"font_size":24,"font_bold":true,"bg_opacity":50,"separator":"------","ical_url":"",)"
                      R"("countdown_position":"bottom","text_color":"#ffffff","clocks":[]})");
    QTest::newRow("values outside the range show the nearest end")
        << QByteArray(R"({"font_size": 1000, "bg_opacity": -5})")
        << QByteArray(R"({"font_size":150,"font_bold":true,"bg_opacity":0,"separator":"------","ical_url":"",)"
                      R"("countdown_position":"bottom","text_color":"#ffffff","clocks":[]})");
    // "middle" matches no entry, so the combo box stays on index 0 and stores "top", not the
    // default "bottom". The number 0 reads as false, and the colour keeps its upper case.
    QTest::newRow("texts as stored, the address trimmed, an unknown entry keeps the list")
        << QByteArray(R"({"separator": " = ", "ical_url": " https://a ", "countdown_position": "middle",)"
                      R"( "text_color": "#FFFFFF", "font_bold": 0})")
        << QByteArray(R"({"font_size":24,"font_bold":false,"bg_opacity":50,"separator":" = ",)"
                      R"("ical_url":"https://a","countdown_position":"top","text_color":"#FFFFFF","clocks":[]})");
}

void TestSettingBindings::load_shows_the_record_silently()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, stored);

    BoundControls controls;
    controls.bindings.load(ordered_json::parse(record.toStdString()));
    // Loading changes the widgets' values, which normally emits their change signals; none of that
    // may reach the callback.
    QCOMPARE(controls.edits, 0);
    QCOMPARE(controls.stored(), QString::fromUtf8(stored));
    // The button's style must follow the loaded colour too, not just the value it stores.
    QCOMPARE(controls.color.styleSheet(), swatch_face_style(controls.color.color()));
}

void TestSettingBindings::every_edit_notifies_once()
{
    BoundControls controls;
    // Qt's setters emit nothing for an unchanged value, so each edit below must differ from the
    // loaded defaults, such as 30 against a font size of 24 and index 0 against "bottom" at index
    // 1.
    controls.bindings.load(DEFAULT_MONITOR_SETTINGS);
    controls.spin.setValue(30);
    controls.check.click();
    controls.slider.setValue(70);
    controls.edit.setText(QStringLiteral("x"));
    controls.address.setText(QStringLiteral("y"));
    controls.combo.setCurrentIndex(0);
    QCOMPARE(controls.edits, 6);
    // An edit of the owner's own control (a list row), reported through the bindings, counts alike.
    controls.bindings.notify_edited();
    QCOMPARE(controls.edits, 7);
}

void TestSettingBindings::store_writes_in_bind_order()
{
    BoundControls controls;
    controls.bindings.load(DEFAULT_MONITOR_SETTINGS);
    // Keys the record holds keep their place; the others follow in the order of the binds.
    MonitorSettings record = ordered_json{{"ical_url", "old"}, {"unknown", 1}};
    // The old address gives way to the empty one just loaded but keeps its first place, and the
    // key that no binding knows survives with its value.
    controls.bindings.store(record);
    QCOMPARE(dumped(record),
             dumped(ordered_json::parse(
                 R"({"ical_url":"","unknown":1,"font_size":24,"font_bold":true,"bg_opacity":50,"separator":"------",)"
                 R"("countdown_position":"bottom","text_color":"#ffffff","clocks":[]})")));
}

QTEST_MAIN(TestSettingBindings)
#include "tst_setting_bindings.moc"
