/*
 * A thread-local pointer names the flag CancelRequested checks; each CancelScope sets it and
 * restores the previous one, so scopes nest.
 */
#include "platform/cancellation.h"

namespace platform {
namespace {

thread_local const CancelFlag* watched = nullptr;

} // namespace

CancelScope::CancelScope(const CancelFlag& flag) : previous_(watched)
{
    watched = &flag;
}

CancelScope::~CancelScope()
{
    watched = previous_;
}

bool CancelRequested()
{
    return watched && watched->IsSet();
}

} // namespace platform
