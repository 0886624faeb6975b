#pragma once

#include "overlay/html_runs.h"

#include <QList>
#include <QTextDocument>

#include <optional>

// Where the texts of a rich text lie in a document filled from it, so that a rich text with the
// same markup can be shown by replacing only the characters that differ. Reading the whole
// markup again and laying out every block costs far more than the few digits a new second
// changes; an edit keeps the formats and the document lays out only the blocks it touched.
class DocumentRuns
{
public:
    // Records where the texts of `html` lie in `document`, just filled from it. Records nothing
    // (and false) unless every text is found whole, in order, in one format, with only block,
    // line and object characters between them, and the document holds no frames (tables lay
    // themselves out by their content).
    bool map(const QTextDocument& document, const QString& html);

    // One text's change: `removed` characters at `position` become `added`.
    struct Edit
    {
        qsizetype run; // which text
        int position; // in the document before any edit
        int removed;
        QString added;
        int new_position; // in the document after every edit
    };
    struct Plan
    {
        HtmlRuns runs;
        QList<int> positions;
        QList<Edit> edits;
        QString html; // that the plan shows
    };

    // The edits that turn `document` (mapped from the last html) into what filling it from
    // `html` gives. None when nothing is mapped or `html` has other markup or a text whose
    // decoding is in doubt: fill the document whole then.
    std::optional<Plan> plan(const QString& html) const;
    // Makes the planned edits in `document` and maps it for the new html.
    void apply(QTextDocument& document, Plan plan);
    // Maps the document for the new html without editing it, for edits that keep every length
    // and that something else shows (the document's texts then differ from the html's there).
    void adopt(Plan plan);
    // Both; false, with the document untouched, when there is no plan.
    bool update(QTextDocument& document, const QString& html);

private:
    void clear();
    // The plan for an html spelt as the mapped one but for digits of its texts, found without
    // reading the markup again: a new second. None for any other change, or for a digit whose
    // place in its text an entity beside it leaves in doubt.
    std::optional<Plan> digits_plan(const QString& html) const;

    QString source; // the html the runs are mapped for
    HtmlRuns runs;
    QList<int> positions; // in the document, of each text's first character
    bool mapped = false;
};
