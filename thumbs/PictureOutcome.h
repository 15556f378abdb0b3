#pragma once

#include "thumbs/ThumbRecord.h"

#include <QString>

#include <optional>

namespace galerix::thumbs {

// What became of one picture.
struct PictureOutcome
{
    bool done = false;
    bool asRecorded = false; // its recorded thumbnail was up to date and kept as it was
    bool placed = false; // a new thumbnail was put in place (and journalled)
    bool fellBack = false; // it wanted a new thumbnail the folder could not take
    QString problem;

    // The record's line for it from now on; null: the old one, if any, goes.
    const RecordEntry *entry() const { return m_made ? &*m_made : m_kept; }
    // The old line stays as it is (it lives as long as the run's old record).
    void keep(const RecordEntry *old)
    {
        m_made.reset();
        m_kept = old;
    }
    void take(RecordEntry entry)
    {
        m_made = std::move(entry);
        m_kept = nullptr;
    }
    void drop() { keep(nullptr); }

private:
    std::optional<RecordEntry> m_made;
    const RecordEntry *m_kept = nullptr;
};

} // namespace galerix::thumbs
