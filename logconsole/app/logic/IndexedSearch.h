#pragma once
// The store search's session questions answered from the session index instead of reading
// every log: the same hits, in the same order, as StoreSearch::Run gives.

#include "StoreSearch.h"
#include "sessions/SessionIndex.h"

#include <optional>
#include <vector>

namespace StoreSearch {

// The store's folders as the index lists them, each with its LogCategory.
std::vector<Sessions::StoreFolder> IndexFolders();

// Whether the index can answer this kind of question (the text questions read the logs).
bool IndexAnswers(QuestionKind kind);

// The answer from an up-to-date index; nothing when it cannot give one (then read the store).
std::optional<Answer> AnswerFromIndex(Sessions::SessionIndex& index, const Question& question,
                                      const std::atomic<bool>* cancel = nullptr);

} // namespace StoreSearch
