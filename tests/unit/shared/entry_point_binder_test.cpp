/*
 * Tests LazyEntryPoint over FakeLoader and over the process loader. It checks the texts of
 * BindError, binding on first use with a retry after a failure, and the conversion to Vesk::Error
 * through Utils::detail::Bound. It also checks that the entry points the programs bind are found
 * in this process.
 */
#include "fake_loader.h"

#include "bound_entry_points.h"
#include "platform/network_management.h"

#include <gtest/gtest.h>

namespace {

// An address to register as an export; it is never called.
void Dummy() {}

} // namespace

TEST(EntryPointBinder, MessagesNameTheLibraryAndTheEntryPoint)
{
    FakeLoader loader;
    loader.library.clear();
    platform::LazyEntryPoint entry(loader, "netapi32.dll", "DsEnumerateDomainTrustsW");
    try {
        entry.Address();
        FAIL() << "no error";
    } catch (const platform::BindError& e) {
        EXPECT_STREQ(e.what(), "Library not found: netapi32.dll");
    }
    loader.library = "netapi32.dll";
    try {
        entry.Address();
        FAIL() << "no error";
    } catch (const platform::BindError& e) {
        EXPECT_STREQ(e.what(), "Function not found: netapi32.dll.DsEnumerateDomainTrustsW");
    }
}

TEST(EntryPointBinder, BindsOnceAndRetriesAfterAFailure)
{
    FakeLoader loader;
    // With loaded set, GetModuleHandle finds the library, so LoadLibrary is never asked.
    loader.loaded = true;
    platform::LazyEntryPoint entry(loader, "activeds.dll", "ADsGetObject");
    loader.library = "activeds.dll";
    EXPECT_THROW(entry.Address(), platform::BindError);
    EXPECT_EQ(loader.loadCalls, 0); // a loaded library is taken as it is
    // The failure was not cached: the next call asks again and then keeps the address.
    loader.exports["ADsGetObject"] = &Dummy;
    EXPECT_EQ(entry.Address(), &Dummy);
    EXPECT_EQ(entry.Address(), &Dummy);
    // Two lookups happen: the failing one and the first success. The third Address call uses the
    // kept address.
    EXPECT_EQ(loader.procCalls, 2);
    EXPECT_EQ(loader.freeCalls, 0); // stays loaded
}

TEST(EntryPointBinder, RaisedThroughTheSharedUnitAsItsErrorText)
{
    FakeLoader loader;
    loader.library.clear();
    platform::LazyEntryPoint entry(loader, "activeds.dll", "ADsGetObject");
    try {
        Utils::detail::Bound<platform::ADsGetObjectFn>(entry);
        FAIL() << "no error";
    } catch (const Vesk::Error& e) {
        EXPECT_EQ(e.message(), "Library not found: activeds.dll");
    }
    // FormatIndexed takes argument n for %n:s; %2:s is past the two arguments and gives nothing.
    EXPECT_EQ(platform::FormatIndexed("%1:s-%0:s %2:s", {"a", "b"}), "b-a ");
}

TEST(EntryPointBinder, ThisProcessProvidesTheEntryPointsTheProgramsBind)
{
    platform::ModuleLoader& loader = platform::ProcessModuleLoader();
    const std::pair<const char*, const char*> entries[] = {
        {"netapi32.dll", "NetGetDCName"},
        {"netapi32.dll", "DsEnumerateDomainTrustsW"},
        {"NETAPI32.DLL", "NetApiBufferFree"},
        {"activeds.dll", "ADsGetObject"},
    };
    for (const auto& [library, name] : entries) {
        platform::LazyEntryPoint entry(loader, library, name);
        EXPECT_NE(entry.Address(), nullptr) << library << " " << name;
    }
    EXPECT_EQ(loader.GetModuleHandle("kernel32.dll"), nullptr);
    // An entry point this process does not provide still raises BindError.
    platform::LazyEntryPoint missing(loader, "netapi32.dll", "NetGetDCNameA");
    EXPECT_THROW(missing.Address(), platform::BindError);
}
