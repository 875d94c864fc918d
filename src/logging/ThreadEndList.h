#pragma once
// The registrations of one thread for `at_thread_end` (ThreadEnd.h), shared by the platform forms:
// a singly linked list, newest first, kept in the platform's per-thread slot.
#include "ThreadEnd.h"

namespace logger::detail {

struct ThreadEndRegistration {
    ThreadEndFunction end;
    void* value;
    ThreadEndRegistration* next;
};

// A new registration in front of `first`; null when memory is short.
ThreadEndRegistration* push_thread_end(ThreadEndRegistration* first, ThreadEndFunction end, void* value);

// Calls and frees every registration of the list that starts at `first` (a slot's value).
void run_thread_end_list(void* first);

}  // namespace logger::detail
