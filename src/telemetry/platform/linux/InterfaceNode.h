#pragma once
// The machine node from an interface address list as getifaddrs returns it: the first entry,
// in list order, whose address is present, of family AF_PACKET, with a 6-byte hardware
// address that is not all zero; 0 when no entry qualifies. No interface flag is tested.
#include <ifaddrs.h>

namespace PostHog::MachineID::detail {

unsigned long long nodeFromInterfaceList(const ifaddrs* list);

}  // namespace PostHog::MachineID::detail
