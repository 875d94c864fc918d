/*
 * Links heap nodes onto a caller-held head, later running and deleting them in order.
 */
#include "ThreadEndList.h"

#include <new>

namespace logger::detail {

ThreadEndRegistration* push_thread_end(ThreadEndRegistration* first, ThreadEndFunction end, void* value) {
    // On null, the list at `first` is still intact.
    return new (std::nothrow) ThreadEndRegistration{end, value, first};
}

void run_thread_end_list(void* first) {
    for (auto* registration = static_cast<ThreadEndRegistration*>(first); registration != nullptr;) {
        // Saved now because the node is deleted before the loop advances.
        ThreadEndRegistration* next = registration->next;
        registration->end(registration->value);
        delete registration;
        registration = next;
    }
}

}  // namespace logger::detail
