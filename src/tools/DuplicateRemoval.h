#pragma once

#include "ListFingerprint.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ScratchDir;

// "Elimina doppioni": removes from a list every question whose text repeats
// the text of an earlier question. The first occurrence stays with its own
// answers; the order of the questions that stay does not change. Texts are
// compared exactly: letter case and spaces count.
namespace DuplicateRemoval {

// The two files of a pass, in the tool directory: the plain input copy of
// the list and the result file that receives the questions that stay.
inline constexpr const char* InputCopyName = "aa.s";
inline constexpr const char* ResultFileName = "ppp.kk";

// Called before question position (counted from 1) is compared. Returning
// false stops the pass there. It is not called once the input has ended, so
// a request to stop made during the last question has no effect.
using BeforeQuestion = std::function<bool(qsizetype position)>;

struct Outcome {
    bool cancelled = false;
    qsizetype removed = 0;       // questions removed (or found so far, when cancelled)
    QStringList keptTexts;       // question texts of the new list, in order
    ListFingerprint fingerprint; // of the list file afterwards (as before when cancelled)
    // The enciphered list file as read (only when expected was given, for
    // undo) and as written; empty when cancelled.
    QByteArray before;
    QByteArray after;
};

// One pass over the list at listPath. The working copy lives in scratch, the
// input copy and the result file in toolDir; all three are gone when this
// returns or throws, so no plain text of the list stays on disk. The new list
// is put at listPath in one step, and only when the pass completes: after a
// cancel or a failure the list file is byte-identical to before.
// The list's lock (ListLock) is held for the whole pass. When expected is
// given and the file no longer matches it, throws StaleListError before the
// pass starts.
// Throws ListError when a file step fails or the list does not read to its end.
Outcome removeDuplicates(const ScratchDir& scratch, const ScratchDir& toolDir,
                         const QString& listPath, const BeforeQuestion& beforeQuestion = {},
                         const std::optional<ListFingerprint>& expected = std::nullopt);

} // namespace DuplicateRemoval
