#include "sessions/PendingLinks.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

using Links = std::map<qint64, std::vector<qint64>>;

// What the table gives, in the order it gives it.
std::vector<std::pair<qint64, std::vector<qint64>>> Given(Sessions::PendingLinks& links)
{
    std::vector<std::pair<qint64, std::vector<qint64>>> given;
    links.forEachName([&](qint64 name, std::vector<qint64>& logs) {
        given.emplace_back(name, logs);
        return true;
    });
    return given;
}

// The same of a plain map: each name in increasing order, with its logs.
std::vector<std::pair<qint64, std::vector<qint64>>> AsGiven(const Links& links)
{
    return {links.begin(), links.end()};
}

// Against a plain map, whatever the number of links held before they are sorted in: names by
// increasing value, each with its logs in the order they were linked, over several commits
// whose names and list sizes differ (the lists' room is reused).
TEST(PendingLinks, GivesEachNamesLogsInTheOrderLinkedWhateverTheRoundsOfSorting)
{
    for (const std::size_t held : {std::size_t(1), std::size_t(7), std::size_t(4096), std::size_t(1) << 16}) {
        SCOPED_TRACE(held);
        Sessions::PendingLinks links(held);
        std::mt19937_64 random(held);
        for (int commit = 0; commit < 3; ++commit) {
            Links expected;
            const int names = commit == 1 ? 50 : 3000; // hashes, negative ones included
            const int count = commit == 2 ? 5 : 40000;
            for (int i = 0; i < count; ++i) {
                const qint64 name = qint64((random() % std::uint64_t(names)) * 0x9E3779B97F4A7C15ull);
                const qint64 log = qint64(random() % 100000);
                links.add(name, log);
                expected[name].push_back(log);
            }
            EXPECT_EQ(Given(links), AsGiven(expected));
            links.clear();
            EXPECT_TRUE(Given(links).empty());
        }
    }
}

// A log's names linked at once: as if one by one, from a first log of thousands of new names
// (the table grows before it, never during it) to logs of a few.
TEST(PendingLinks, ALogsNamesLinkedAtOnceAsIfOneByOne)
{
    for (const std::size_t held : {std::size_t(7), std::size_t(1) << 16}) {
        SCOPED_TRACE(held);
        Sessions::PendingLinks links(held);
        std::mt19937_64 random(held);
        Links expected;
        for (qint64 log = 0; log < 200; ++log) {
            std::vector<qint64> names(log == 0 ? 5000 : random() % 40);
            for (qint64& name : names)
                name = qint64((random() % 6000) * 0x9E3779B97F4A7C15ull);
            links.addAll(names, log);
            for (const qint64 name : names)
                expected[name].push_back(log);
        }
        EXPECT_EQ(Given(links), AsGiven(expected));
    }
}

// A commit of more names than are kept from one commit to the next, then a small one: the
// names forgotten between them are not given again.
TEST(PendingLinks, ManyNamesAreForgottenBetweenCommits)
{
    Sessions::PendingLinks links;
    for (qint64 name = 0; name < 300000; ++name)
        links.add(name * 7919, name);
    EXPECT_EQ(Given(links).size(), 300000u);
    links.clear();
    links.add(5, 50);
    links.add(-3, 30);
    links.add(5, 51);
    const auto given = Given(links);
    ASSERT_EQ(given.size(), 2u);
    EXPECT_EQ(given[0], (std::pair<qint64, std::vector<qint64>>(-3, {30})));
    EXPECT_EQ(given[1], (std::pair<qint64, std::vector<qint64>>(5, {50, 51})));
}

TEST(PendingLinks, StopsWhenTheCallerSaysSo)
{
    Sessions::PendingLinks links(2);
    for (qint64 name = 1; name <= 5; ++name)
        links.add(name, name * 10);
    int calls = 0;
    EXPECT_FALSE(links.forEachName([&](qint64, std::vector<qint64>&) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
}

} // namespace
