// A controller that stops answering once connections are open: every
// directory operation returns its time-limit code within the limit instead of
// waiting without end, and a cancelled one returns at once.

#include "stalled_controller.h"
#include "test_domain.h"

#include "platform/cancellation.h"
#include "platform/directory_objects.h"
#include "platform/result_codes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

using namespace Utils;
using Clock = std::chrono::steady_clock;

namespace {

// The operation time limit is 30 s; the margin is for a loaded machine.
constexpr double kLimitSeconds = 30.0 + 20.0;

struct Outcome {
    ResultCode code = 0;
    double seconds = 0;
};

std::future<Outcome> RunTimed(std::function<ResultCode()> operation)
{
    return std::async(std::launch::async, [operation] {
        const auto start = Clock::now();
        Outcome outcome;
        outcome.code = operation();
        outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return outcome;
    });
}

platform::IADsUser* OpenObject(const QString& path, std::uint32_t flags)
{
    void* object = nullptr;
    const std::u16string text = path.toStdU16String();
    if (platform::ADsOpenObject(text.c_str(), flags, platform::kIidIADsUser, &object) != 0)
        return nullptr;
    return static_cast<platform::IADsUser*>(object);
}

} // namespace

TEST(StalledController, EveryOperationReturnsWithinItsTimeLimit)
{
    const QString pdc = test_domain::PdcName();
    ASSERT_FALSE(pdc.isEmpty()) << "run inside the test domain's namespace";
    const QByteArray host = ToLdapText(pdc);
    const QByteArray base = ToLdapText(test_domain::BaseDn());
    const QByteArray filter = "(sAMAccountName=jdupont)";

    // Connections made and bound (and tickets cached) while the controller answers.
    std::optional<QStringList> warm;
    ASSERT_EQ(LdapSearchDns(host, base, filter, warm), 0u);
    DirectoryConnectionHold hold(pdc);
    QString values;
    ASSERT_EQ(ReadDirectoryAttributes(test_domain::Path(test_domain::StaffDn("Jean Dupont")), "sn", values), 0u);
    constexpr std::uint32_t kSigned = platform::kAdsSecureAuthentication | platform::kAdsUseSigning;
    platform::IADsUser* signedObject = OpenObject(test_domain::Path(test_domain::StaffDn("Paul Doe")), kSigned);
    ASSERT_NE(signedObject, nullptr);
    QString netbios, dns, domainDn;
    ASSERT_EQ(DomainNames(pdc, netbios, dns, domainDn), 0u);

    // Paths made now: finding the controller asks its DNS, which stalls too.
    const QString ninaPath = test_domain::Path(test_domain::StaffDn("Nina Notitle"));

    std::vector<std::pair<const char*, std::future<Outcome>>> runs;
    platform::CancelFlag cancel;
    std::future<Outcome> cancelled;
    {
        StalledController stalled;
        ASSERT_TRUE(stalled.stopped()) << "the controller's pid is unknown (VESK_DC_PIDFILE)";

        // A new connection: the bind waits.
        runs.emplace_back("search", RunTimed([&] {
            std::optional<QStringList> list;
            return LdapSearchDns(host, base, filter, list);
        }));
        // The bound, held connection: the read waits.
        runs.emplace_back("read", RunTimed([&] {
            QString v;
            return ReadDirectoryAttributes(ninaPath, "sn", v);
        }));
        // A modify on an object already obtained (a connection of its own).
        runs.emplace_back("modify", RunTimed([&] {
            platform::Variant value;
            value.type = platform::Variant::Type::Text;
            value.text = u"stalled";
            signedObject->Put(u"description", value);
            return signedObject->SetInfo();
        }));
        // Discovery's question to the controller.
        runs.emplace_back("domain names", RunTimed([&] {
            QString n, d, dn;
            return DomainNames(pdc, n, d, dn);
        }));
        // A search whose thread is told to give up: it returns at once.
        cancelled = RunTimed([&] {
            const platform::CancelScope scope(cancel);
            std::optional<QStringList> list;
            return LdapSearchDns(host, base, filter, list);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto cancelledAt = Clock::now();
        cancel.Cancel();
        ASSERT_EQ(cancelled.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - cancelledAt).count(), 1.0);

        for (auto& [name, run] : runs)
            ASSERT_EQ(run.wait_for(std::chrono::duration<double>(kLimitSeconds)), std::future_status::ready)
                << name << " still waits";
    }
    EXPECT_EQ(cancelled.get().code, platform::ldap::kUserCancelled);

    const std::pair<const char*, ResultCode> expected[] = {
        {"search", platform::ldap::kTimeout},
        {"read", platform::HResultFromWin32(platform::win32::kDsTimelimitExceeded)},
        {"modify", platform::HResultFromWin32(platform::win32::kDsTimelimitExceeded)},
        {"domain names", platform::win32::kRpcServerUnavailable},
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Outcome outcome = runs[i].second.get();
        EXPECT_EQ(outcome.code, expected[i].second) << expected[i].first;
        EXPECT_LE(outcome.seconds, kLimitSeconds) << expected[i].first;
        EXPECT_FALSE(SystemErrorText(outcome.code).isEmpty() && LdapErrorText(outcome.code, false).isEmpty());
    }
    signedObject->Release();

    // Once the controller answers again, the held connection is made anew.
    EXPECT_EQ(ReadDirectoryAttributes(ninaPath, "sn", values), 0u);
    EXPECT_EQ(values, QStringLiteral("Notitle"));
}
