/*
 * Pins down the text form of the settings file from both sides: how values are written (numbers,
 * escaped text, indented lines ending in CR LF) and which bytes the reader accepts. The writer's
 * output is compared byte for byte, and the counted size is held against that output, so layout
 * and count must change together. Most tests run once per row of their _data table, and one list
 * of broken UTF-8 feeds three of those tables.
 */
#include "settings/json_format.h"
#include "settings/records.h"

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <limits>

using nlohmann::ordered_json;

// Lets an ordered_json be a table column and be read with QFETCH. It has to stand outside any
// namespace and before the first such use.
Q_DECLARE_METATYPE(ordered_json)

namespace {

// No line break follows the last part, so an expected text ends with its closing bracket.
QByteArray lines(const QByteArrayList& parts)
{
    return parts.join("\r\n");
}

// The object counts as the first level: nested(3) is {"a":[[]]}. The depth must be at least 2, or
// the key is left without a value and the text is not JSON at all.
QByteArray nested(int depth)
{
    return "{\"a\":" + QByteArray(depth - 1, '[') + QByteArray(depth - 1, ']') + "}";
}

// Byte sequences that are not UTF-8, each a different rule broken.
QList<std::pair<const char*, QByteArray>> invalid_utf8()
{
    // The last entry is written as two literals because a hex escape runs on through every hex
    // digit after it and would swallow the a and b.
    return {
        {"stray continuation byte", "\x80"},
        {"byte FF", "\xff"},
        {"overlong slash", "\xc0\xaf"},
        {"overlong three bytes", "\xe0\x80\xaf"},
        {"encoded surrogate", "\xed\xa0\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80"},
        {"cut-off sequence", "\xe6\x97"},
        {"lead byte before ASCII",
         "\xe6"
         "ab"},
    };
}

// `value` inside `levels` lists, built without copying it.
ordered_json nested_in_lists(ordered_json value, int levels)
{
    // Each round puts the value so far into a fresh list that then takes its place, so the first
    // value ends up innermost. With 0 levels it comes back unwrapped.
    for (int i = 0; i < levels; ++i) {
        ordered_json list = ordered_json::array();
        list.push_back(std::move(value));
        value = std::move(list);
    }
    return value;
}

bool is_ascii(const std::string& text)
{
    // Where char is signed, bytes from 0x80 up are negative and would never exceed 0x7F without
    // the cast.
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 0x7F)
            return false;
    return true;
}

} // namespace

// Qt Test runs the private slots as tests, except those ending in _data: it calls these first to
// fill the table for the test of the same name. A test without a table runs once.
class TestJsonFormat : public QObject
{
    Q_OBJECT

private slots:
    void floats_data();
    void floats();
    void strings_data();
    void strings();
    void layout_data();
    void layout();
    void round_trip();
    void utf8_check_data();
    void utf8_check();
    void parse_data();
    void parse();
    void duplicate_key_keeps_first_place_and_last_value();
    void counted_size_is_the_written_size_data();
    void counted_size_is_the_written_size();
    void counting_stops_past_the_limit();
    void refusals_data();
    void refusals();
};

void TestJsonFormat::floats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("expected");

    // Finite values are expected with just enough digits to read the same double back, and with a
    // point or an exponent so that they stay floats. The exponent form starts at 1e16 and below
    // 0.0001, and its exponent has at least two digits.
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("1e16 switches to exponent") << 1e16 << QByteArray("1e+16");
    QTest::newRow("1e15 stays fixed") << 1e15 << QByteArray("1000000000000000.0");
    // Doubles of this size are 0.25 apart, so the stored value is 1234567890123456.75 and one
    // decimal is enough to tell it from its neighbours.
    QTest::newRow("16 digits before the point") << 1234567890123456.7 << QByteArray("1234567890123456.8");
    // Here doubles are 2 apart, so the odd last digit cannot be held and the stored value ends in
    // 68.
    QTest::newRow("17 digits before the point") << 12345678901234567.0 << QByteArray("1.2345678901234568e+16");
    QTest::newRow("0.0001 stays fixed") << 0.0001 << QByteArray("0.0001");
    QTest::newRow("0.00001 switches to exponent") << 0.00001 << QByteArray("1e-05");
    QTest::newRow("2.5") << 2.5 << QByteArray("2.5");
    QTest::newRow("whole float keeps .0") << 3.0 << QByteArray("3.0");
    QTest::newRow("zero") << 0.0 << QByteArray("0.0");
    QTest::newRow("negative zero") << -0.0 << QByteArray("-0.0");
    QTest::newRow("0.1") << 0.1 << QByteArray("0.1");
    // The sum is not the double nearest to 0.3 but the next one up, and it takes 17 digits to tell
    // them apart.
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << QByteArray("0.30000000000000004");
    QTest::newRow("negative fraction") << -1.5 << QByteArray("-1.5");
    QTest::newRow("1e-7") << 1e-7 << QByteArray("1e-07");
    QTest::newRow("several digits, small") << 0.00012345 << QByteArray("0.00012345");
    QTest::newRow("123456789.123") << 123456789.123 << QByteArray("123456789.123");
    QTest::newRow("smallest subnormal") << 5e-324 << QByteArray("5e-324");
    QTest::newRow("largest double") << 1.7976931348623157e308 << QByteArray("1.7976931348623157e+308");
    QTest::newRow("negative smallest normal") << -2.2250738585072014e-308 << QByteArray("-2.2250738585072014e-308");
    QTest::newRow("infinity has no JSON form") << inf << QByteArray("null");
    QTest::newRow("negative infinity") << -inf << QByteArray("null");
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QByteArray("null");
}

void TestJsonFormat::floats()
{
    QFETCH(double, value);
    QFETCH(QByteArray, expected);

    const std::string text = format_json_float(value);
    QCOMPARE(QByteArray::fromStdString(text), expected);
    // Infinities and NaN are written as null, which strtod cannot turn back into the value.
    if (std::isfinite(value)) {
        const double back = std::strtod(text.c_str(), nullptr);
        QCOMPARE(back, value);
        // -0.0 compares equal to 0.0, so a lost minus sign would go unnoticed without this check.
        QCOMPARE(std::signbit(back), std::signbit(value));
    }
    // The same text inside a record.
    QCOMPARE(QByteArray::fromStdString(format_settings_json(ordered_json::array({value}))),
             lines({"[", "    " + expected, "]"}));
}

void TestJsonFormat::strings_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("printable ASCII as is") << QByteArray(" az~#{}[]:,") << QByteArray(R"(" az~#{}[]:,")");
    QTest::newRow("slash not escaped") << QByteArray("a/b") << QByteArray(R"("a/b")");
    QTest::newRow("quote and backslash") << QByteArray(R"(say "hi" \o/)") << QByteArray(R"("say \"hi\" \\o/")");
    QTest::newRow("short escapes") << QByteArray("\b\f\n\r\t") << QByteArray(R"("\b\f\n\r\t")");
    QTest::newRow("other control characters") << QByteArray("\x01\x1f\x0b", 3) << QByteArray(R"("\u0001\u001f\u000b")");
    // The length is given because a QByteArray built from a plain literal stops at the first NUL.
    QTest::newRow("NUL inside the text") << QByteArray("a\0b", 3) << QByteArray(R"("a\u0000b")");
    // JSON lets DEL stand unescaped; this writer escapes it all the same, so only 0x20 to 0x7E can
    // appear as they are.
    QTest::newRow("DEL") << QByteArray("\x7f") << QByteArray(R"("\u007f")");
    QTest::newRow("first non-ASCII") << QByteArray("\u0080") << QByteArray(R"("\u0080")");
    QTest::newRow("accented letter") << QByteArray("café") << QByteArray(R"("caf\u00e9")");
    QTest::newRow("default clock label") << QByteArray("日本") << QByteArray(R"("\u65e5\u672c")");
    QTest::newRow("last BMP character") << QByteArray("\uffff") << QByteArray(R"("\uffff")");
    // Characters above U+FFFF take two escapes. U+1F600 less 0x10000 is 0xF600: its upper ten
    // bits, 0x3D, are added to 0xD800 and its lower ten, 0x200, to 0xDC00.
    QTest::newRow("emoji as surrogate pair") << QByteArray("😀") << QByteArray(R"("\ud83d\ude00")");
    QTest::newRow("last code point") << QByteArray("\U0010FFFF") << QByteArray(R"("\udbff\udfff")");
    // The bad byte alone is replaced and the text after it is kept. The literal is split so that
    // the b is not read as part of the hex escape.
    QTest::newRow("bad byte becomes U+FFFD") << QByteArray("a\xff"
                                                           "b")
                                             << QByteArray(R"("a\ufffdb")");
    // Both bytes of the unfinished sequence are replaced one by one, giving two U+FFFD rather than
    // one.
    QTest::newRow("cut-off sequence") << QByteArray("a\xe6\x97") << QByteArray(R"("a\ufffd\ufffd")");
    QTest::newRow("empty") << QByteArray("") << QByteArray(R"("")");
}

void TestJsonFormat::strings()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);

    // The view carries the length, so a NUL inside the text does not end it.
    const std::string_view view(text.constData(), static_cast<std::size_t>(text.size()));
    QCOMPARE(QByteArray::fromStdString(format_json_string(view)), expected);
    // Keys are written the same way as values.
    const ordered_json record = {{std::string(view), 1}};
    QCOMPARE(QByteArray::fromStdString(format_settings_json(record)), lines({"{", "    " + expected + ": 1", "}"}));
}

void TestJsonFormat::layout_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty object") << QByteArray("{}") << QByteArray("{}");
    // The two long integers are the largest unsigned and the smallest signed 64-bit values. A
    // double cannot hold all the digits of the first, so integers must not pass through one.
    QTest::newRow("scalars") << QByteArray(R"({"t":true,"f":false,"n":null,"i":-5,"u":18446744073709551615,)"
                                           R"("m":-9223372036854775808,"d":2.5,"s":"x"})")
                             << lines({"{",
                                       R"(    "t": true,)",
                                       R"(    "f": false,)",
                                       R"(    "n": null,)",
                                       R"(    "i": -5,)",
                                       R"(    "u": 18446744073709551615,)",
                                       R"(    "m": -9223372036854775808,)",
                                       R"(    "d": 2.5,)",
                                       R"(    "s": "x")",
                                       "}"});
    // An empty container stays on its key's line; one with content puts each element on a line of
    // its own, four spaces further in.
    QTest::newRow("empty containers in place")
        << QByteArray(R"({"o":{},"l":[]})") << lines({"{", R"(    "o": {},)", R"(    "l": [])", "}"});
    QTest::newRow("plain values one a line")
        << QByteArray(R"({"l":[1,"two",null]})")
        << lines({"{", R"(    "l": [)", "        1,", R"(        "two",)", "        null", "    ]", "}"});
    QTest::newRow("nested objects and lists")
        << QByteArray(R"({"m":{"0":{"clocks":[{"label":"a","show_date":true}]}},"n":[[],[1]]})")
        << lines({"{",
                  R"(    "m": {)",
                  R"(        "0": {)",
                  R"(            "clocks": [)",
                  "                {",
                  R"(                    "label": "a",)",
                  R"(                    "show_date": true)",
                  "                }",
                  "            ]",
                  "        }",
                  "    },",
                  R"(    "n": [)",
                  "        [],",
                  "        [",
                  "            1",
                  "        ]",
                  "    ]",
                  "}"});
    // ordered_json keeps the order of insertion, where the library's default json type would sort
    // the keys to a, m, z.
    QTest::newRow("keys keep the record's order")
        << QByteArray(R"({"z":1,"a":2,"m":3})")
        << lines({"{", R"(    "z": 1,)", R"(    "a": 2,)", R"(    "m": 3)", "}"});
    QTest::newRow("top-level list") << QByteArray("[1,{}]") << lines({"[", "    1,", "    {}", "]"});
}

void TestJsonFormat::layout()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, expected);

    const ordered_json value = ordered_json::parse(json.toStdString());
    QCOMPARE(QByteArray::fromStdString(format_settings_json(value)), expected);
    // Counting is checked on the same rows; SIZE_MAX stands for no limit.
    QCOMPARE(formatted_size(value, 0, SIZE_MAX), std::optional<std::size_t>(expected.size()));
}

void TestJsonFormat::round_trip()
{
    AppSettings settings = DEFAULT_SETTINGS;
    settings["client_id"] = "0b7c6f4e-2d1a-4c3b-9e8f-7a6b5c4d3e2f";
    for (int i = 0; i < 3; ++i)
        settings["monitors"][std::to_string(i)] = DEFAULT_MONITOR_SETTINGS;
    // One label brings together three-byte and four-byte characters, a quote, a backslash, a slash
    // and a tab.
    settings["monitors"]["1"]["clocks"][0]["label"] = "東京 🌸 \"q\" \\ /\t";
    settings["monitors"]["2"]["margin_x"] = 0.1;
    settings["announcements"] = ordered_json::array({{{"id", "a1"}, {"message", "<b>新着</b>"}}});
    settings["read_announcements"] = ordered_json::array({"a1"});

    const std::string text = format_settings_json(settings.json());
    // Text beyond ASCII has to leave the writer as escapes, so the file holds plain ASCII whatever
    // the labels contain.
    QVERIFY(is_ascii(text));
    const std::optional<ordered_json> back = parse_settings_object(text);
    QVERIFY(back.has_value());
    // The dumps tell 1 from 1.0, which the library's == treats as equal, so a float that came back
    // as an integer shows up here.
    QCOMPARE(QByteArray::fromStdString(back->dump()), QByteArray::fromStdString(settings.json().dump()));
    QVERIFY(*back == settings.json());
}

void TestJsonFormat::utf8_check_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");

    QTest::newRow("ASCII") << QByteArray("abc") << true;
    QTest::newRow("two, three and four bytes") << QByteArray("é日😀") << true;
    // These bytes are U+10FFFF; the next sequence, f4 90 80 80, is in the list of invalid ones.
    QTest::newRow("highest code point") << QByteArray("\xf4\x8f\xbf\xbf") << true;
    for (const auto& [name, bytes] : invalid_utf8())
        QTest::newRow(name) << bytes << false;
}

void TestJsonFormat::utf8_check()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);

    QCOMPARE(is_valid_utf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))), valid);
}

void TestJsonFormat::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");

    QTest::newRow("object with LF") << QByteArray("{\n  \"a\": 1\n}\n") << true;
    QTest::newRow("object with CR LF") << QByteArray("{\r\n    \"a\": [\r\n        1\r\n    ]\r\n}") << true;
    QTest::newRow("escapes read back") << QByteArray(R"({"a": "\u65e5\ud83d\ude00"})") << true;
    QTest::newRow("raw UTF-8 text") << QByteArray("{\"a\": \"日本😀\"}") << true;
    // The library's parser skips a byte-order mark by itself, so this refusal has to come from
    // parse_settings_object.
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf{\"a\": 1}") << false;
    QTest::newRow("JSON list") << QByteArray("[{\"a\": 1}]") << false;
    QTest::newRow("number") << QByteArray("42") << false;
    QTest::newRow("text") << QByteArray("\"x\"") << false;
    QTest::newRow("null") << QByteArray("null") << false;
    QTest::newRow("cut off") << QByteArray("{\"a\": [1, 2") << false;
    QTest::newRow("empty file") << QByteArray("") << false;
    QTest::newRow("blanks only") << QByteArray(" \r\n") << false;
    QTest::newRow("trailing text") << QByteArray("{} x") << false;
    // The length of 10 takes in the NUL and the brace after it. A reader that stopped at the NUL
    // would see a complete object and wrongly accept it.
    QTest::newRow("text after a NUL byte") << QByteArray("{\"a\": 1}\0{", 10) << false;
    QTest::newRow("NUL byte in text") << QByteArray("{\"a\": \"\0\"}", 10) << false;
    QTest::newRow("NaN literal") << QByteArray("{\"a\": NaN}") << false;
    // The number is well formed, but the largest double is about 1.8e308; it is refused rather
    // than read as infinity.
    QTest::newRow("number too large for a double") << QByteArray("{\"a\": 1e400}") << false;
    QTest::newRow("nesting at the limit") << nested(MAX_JSON_NESTING) << true;
    QTest::newRow("nesting past the limit") << nested(MAX_JSON_NESTING + 1) << false;
    // A reader that recursed once per level could run out of stack here, so the limit must stop it
    // long before the end.
    QTest::newRow("very deep nesting") << nested(100000) << false;
    // Brackets count only outside text. The escaped quote near the end must not close the text
    // either, or the brace after it would count as a level.
    QTest::newRow("brackets inside text don't nest")
        << "{\"a\": \"" + QByteArray(MAX_JSON_NESTING + 10, '[') + "\\\"{\"}" << true;
    // The parser's own check: no second pass looks at the bytes.
    for (const auto& [name, bad] : invalid_utf8()) {
        // addRow formats the name, so each broken sequence gives three rows: inside a value,
        // inside a key, and after an object that is complete by itself.
        QTest::addRow("%s in a text", name) << "{\"a\": \"" + bad + "\"}" << false;
        QTest::addRow("%s in a key", name) << "{\"" + bad + "\": 1}" << false;
        QTest::addRow("%s after the object", name) << "{}" + bad << false;
    }
}

void TestJsonFormat::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);

    const auto parsed
        = parse_settings_object(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QCOMPARE(parsed.has_value(), readable);
    // A refused input leaves the optional empty, so there is nothing to look into.
    if (readable)
        QVERIFY(parsed->is_object());
}

void TestJsonFormat::duplicate_key_keeps_first_place_and_last_value()
{
    // The second "a" replaces the value where the key already stands instead of adding an entry at
    // the end. The dump shows both the order and the values.
    const auto parsed = parse_settings_object(R"({"a": 1, "b": 2, "a": 3})");
    QVERIFY(parsed.has_value());
    QCOMPARE(QByteArray::fromStdString(parsed->dump()), QByteArray(R"({"a":3,"b":2})"));
}

void TestJsonFormat::counted_size_is_the_written_size_data()
{
    QTest::addColumn<ordered_json>("value");

    // Escapes differ in length: a quote or \n takes two bytes, while \x01, \x1f and \x7f take six
    // each.
    QTest::newRow("escapes") << ordered_json{{"s", "q\"b\\/\b\f\n\r\t\x01\x1f\x7f~ "}};
    QTest::newRow("two-, three- and four-byte characters") << ordered_json{{"s", "\u00e9\u65e5\U0001F600"}};
    QTest::newRow("escapes in keys") << ordered_json{{"\u65e5\n", 1}};
    // The broken bytes stand in a value and in a key, as the count has to include the replacement
    // escapes in both.
    for (const auto& [name, bad] : invalid_utf8())
        QTest::addRow("%s in a text", name)
            << ordered_json{{"s", bad.toStdString()}, {bad.toStdString(), bad.toStdString()}};
    QTest::newRow("fractions") << ordered_json::parse(R"({"a": [0.1, -2.5e-7, 1e300, 100.0, 1e16, 123456789.125]})");
    QTest::newRow("not finite") << ordered_json{{"n", std::nan("")}, {"i", std::numeric_limits<double>::infinity()}};
    QTest::newRow("integers") << ordered_json::parse(R"({"a": [0, -1, 18446744073709551615, -9223372036854775808]})");
    QTest::newRow("defaults") << DEFAULT_SETTINGS.json();
    // Each of the 300 rounds puts the previous value first in a new list, followed by a small
    // object and an empty one, so every depth has siblings and its own indentation to count.
    ordered_json deep = ordered_json::array();
    for (int i = 0; i < 300; ++i) {
        ordered_json level = ordered_json::array();
        level.push_back(std::move(deep));
        level.push_back(ordered_json::object({{"k", i}}));
        level.push_back(ordered_json::object());
        deep = std::move(level);
    }
    QTest::newRow("deep and wide") << deep;
    QTest::newRow("scalar") << ordered_json("x");
}

// The size is counted so that saving can refuse a file the reader would refuse without writing
// it; it must be the written size to the byte, also one level in.
void TestJsonFormat::counted_size_is_the_written_size()
{
    // The limit is inclusive: a limit equal to the size still gives the size, and one byte less
    // gives no value. The 15 bytes taken off in the last check are the wrapping object: 3 for the
    // brace and line break, 4 of indentation, 5 for the key with its colon and space, and 3 for
    // the closing line.
    QFETCH(ordered_json, value);
    const std::size_t written = format_settings_json(value).size();
    QCOMPARE(formatted_size(value, 0, SIZE_MAX), std::optional<std::size_t>(written));
    QCOMPARE(formatted_size(value, 0, written), std::optional<std::size_t>(written));
    QCOMPARE(formatted_size(value, 0, written - 1), std::nullopt);
    // {\r\n    "k": <value>\r\n}
    QCOMPARE(formatted_size(value, 1, SIZE_MAX),
             std::optional<std::size_t>(format_settings_json(ordered_json{{"k", value}}).size() - 15));
}

void TestJsonFormat::counting_stops_past_the_limit()
{
    // Many empty lists deep down lay out to about 4 kB each, 2 GB in all.
    ordered_json wide = ordered_json::array();
    for (int i = 0; i < 500000; ++i)
        wide.push_back(ordered_json::array());
    // The wide list is moved in, so its half million elements are not copied.
    ordered_json value = nested_in_lists(std::move(wide), 500);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(formatted_size(value, 0, 1000 * 1000), std::nullopt);
    // Counting everything and comparing at the end would also return no value above; the time
    // bound is what shows that counting stops early.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
}

void TestJsonFormat::refusals_data()
{
    QTest::addColumn<int>("depth"); // 0: a small record
    QTest::addColumn<int>("room"); // bytes allowed beyond the small record's size
    QTest::addColumn<QString>("refusal");

    // At this depth the layout is already a little over a million bytes, nearly all of it
    // indentation, so this row also needs MAX_SETTINGS_FILE_BYTES to be larger than that.
    QTest::newRow("nesting at the limit") << MAX_JSON_NESTING << 0 << QString();
    QTest::newRow("nesting past the limit") << MAX_JSON_NESTING + 1 << 0 << "nested deeper than 512 levels";
    QTest::newRow("nesting 100000 deep") << 100000 << 0 << "nested deeper than 512 levels";
    QTest::newRow("size at the limit") << 0 << 0 << QString();
    // The %1 is filled in by the test, since the limit is worked out there from the small record.
    QTest::newRow("size past the limit") << 0 << -1 << "larger than the limit of %1 bytes";
}

void TestJsonFormat::refusals()
{
    QFETCH(int, depth);
    QFETCH(int, room);
    QFETCH(QString, refusal);
    // Built here: a copy of a value this deep, as a table row would make, overflows the stack.
    const ordered_json small{{"a", "xyz"}};
    // The empty object is itself a level, so depth - 1 lists around it make exactly depth levels.
    const ordered_json value = depth > 0 ? nested_in_lists(ordered_json::object(), depth - 1) : small;
    // The small record is written in 20 bytes, so a room of 0 allows 20 and passes, while -1
    // allows 19 and is refused. Rows with a depth ignore room and use the real file limit.
    const std::size_t max_bytes = depth > 0 ? MAX_SETTINGS_FILE_BYTES : format_settings_json(small).size() + room;
    // An empty string means the value may be saved. arg() is called only where there is a %1,
    // because Qt prints a warning when it finds no place marker.
    QCOMPARE(QString::fromStdString(settings_file_refusal(value, max_bytes)),
             refusal.contains("%1") ? refusal.arg(max_bytes) : refusal);
}

// The tests run without an application object. The .moc included next holds the code that Q_OBJECT
// needs for a class defined in a source file.
QTEST_APPLESS_MAIN(TestJsonFormat)
#include "tst_json_format.moc"
