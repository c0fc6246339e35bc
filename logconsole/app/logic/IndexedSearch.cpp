/*
 * Answers the session questions from the session index rather than by reading logs. IndexFolders
 * gives the index the store's folder names with their categories. AnswerFromIndex runs the
 * matching index query, turns each session into a Hit, sorts the hits and caps them. An empty
 * answer means the caller must read the store instead. That happens for a text search, a missing
 * field, a stale index, or a query that gives no list.
 */
#include "IndexedSearch.h"

#include "sessions/SessionQueries.h"

namespace StoreSearch {

std::vector<Sessions::StoreFolder> IndexFolders()
{
    std::vector<Sessions::StoreFolder> folders;
    // Folders follow kRefreshOrder. Each category is stored as its int value, which
    // AnswerFromIndex casts back into a LogCategory.
    for (LogStore::LogCategory category : LogStore::kRefreshOrder) {
        QString name = LogStore::FolderName(category);
        // The index wants the bare folder name.
        while (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')))
            name.chop(1);
        folders.push_back({int(category), name});
    }
    return folders;
}

bool IndexAnswers(QuestionKind kind)
{
    return kind != QuestionKind::Text;
}

std::optional<Answer> AnswerFromIndex(Sessions::SessionIndex& index, const Question& question,
                                      const std::atomic<bool>* cancel)
{
    if (!IndexAnswers(question.kind) || !index.isUpToDate())
        return std::nullopt;
    Sessions::SessionList sessions;
    switch (question.kind) {
    case QuestionKind::WhoWasOn:
        // A blank name or an invalid moment is not asked of the index; the empty result leaves the
        // question to the store search.
        if (question.name.trimmed().isEmpty() || !question.at.isValid())
            return std::nullopt;
        sessions = Sessions::WhoWasOn(index, question.name,
                                      History::ToWallSeconds(question.at.date(), question.at.time()), cancel);
        break;
    case QuestionKind::LastLogon:
        if (question.name.trimmed().isEmpty())
            return std::nullopt;
        sessions = Sessions::LastLogons(index, question.name, cancel);
        break;
    case QuestionKind::OpenSessions:
        sessions = Sessions::OpenSessions(index, cancel);
        break;
    case QuestionKind::Text:
        return std::nullopt;
    }
    if (!sessions)
        return std::nullopt;

    Answer answer;
    answer.outcome = Outcome::Finished;
    answer.hits.reserve(sessions->size());
    for (const Sessions::IndexedSession& s : *sessions) {
        Hit hit;
        hit.category = LogStore::LogCategory(s.category);
        hit.entry = s.entry;
        // The index keeps wall-clock seconds; converting back yields the local date and time shown
        // in the hit.
        const QDateTime start = History::FromWallSeconds(s.start);
        hit.date = start.date();
        hit.time = start.time();
        hit.line = s.startLine;
        hit.text = s.logonLine;
        // The last logon is a line, not a session.
        hit.open = question.kind != QuestionKind::LastLogon && s.isOpen();
        answer.hits.push_back(std::move(hit));
    }
    // Sorting before truncating keeps the first kMaxHits hits in the question's sort order rather
    // than the index's order.
    SortHits(question.kind, answer.hits);
    if (answer.hits.size() > kMaxHits) {
        answer.truncated = true;
        answer.hits.resize(kMaxHits);
    }
    return answer;
}

} // namespace StoreSearch
