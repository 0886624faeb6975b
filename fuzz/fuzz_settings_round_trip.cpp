// Settings file bytes -> load -> save -> load: the second load gives the record the first gave;
// a readable file is never moved aside, and an unreadable one is kept aside exactly once, byte
// for byte.
#include "fuzz_support.h"
#include "settings/json_format.h"
#include "settings/settings_store.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <string_view>

namespace {

// Set once in LLVMFuzzerInitialize; every input then reuses the same folder and path.
QString settings_folder;
QString settings_path;

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives bare names in QDir's default name order, so the lists from two calls can be compared
// directly.
QStringList moved_aside()
{
    return QDir(settings_folder)
        .entryList({QStringLiteral("clock_settings.json.broken-*")}, QDir::AllEntries | QDir::Hidden);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silence_diagnostics();
    settings_folder = make_settings_folder();
    settings_path = settings_folder + QStringLiteral("/clock_settings.json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // A copy kept aside for the previous input would otherwise count against this one.
    for (const QString& name : QDir(settings_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        QFile::remove(QDir(settings_folder).filePath(name));
    QFile file(settings_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail_check("could not write the input file");
    // Flushes the buffered bytes, so that the load by path finds the whole input.
    file.close();
    // Parsed straight from the bytes, so the verdict does not depend on load_settings, which is
    // checked against it below.
    const bool readable = parse_settings_object(std::string_view(bytes.constData(), bytes.size())).has_value();

    const AppSettings first = load_settings(settings_path);
    const QStringList aside = moved_aside();
    if (readable && !aside.isEmpty())
        fail_check("a readable file was moved aside");
    // The size is tested first, so first() never runs on an empty list.
    if (!readable && (aside.size() != 1 || read_file(QDir(settings_folder).filePath(aside.first())) != bytes))
        fail_check("an unreadable file was not kept aside exactly once, byte for byte");
    if (!first.is_object() || !first.contains("client_id"))
        fail_check("the loaded record is not complete");

    if (!save_settings(first, settings_path))
        fail_check("saving the loaded record failed");
    const AppSettings second = load_settings(settings_path);
    if (second != first)
        fail_check("the record changed through save and load");
    // Compared with the earlier list, not with an empty one: an unreadable input has already left
    // one name, which must still be the only one. A further name would mean the second load
    // rejected what save_settings wrote.
    if (moved_aside() != aside)
        fail_check("the saved file did not read back");
    return 0;
}
