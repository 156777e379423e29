// Tells ThreadSanitizer about a hand-over between threads that passes
// through Qt's event queue. Qt's own locks are not instrumented, so without
// these marks every event one thread posts to another (and what the poster
// wrote before posting) reads as a data race in a sanitized build. The
// poster releases at the event's address before posting it; the receiving
// thread acquires there before anything reads the event. Both do nothing in
// other builds. Any thread; never throws.
//
// PostCall queues a function to run on a context object's thread, the way a
// worker thread hands a result to its window, through an event of our own so
// the hand-over is marked (a function queued with QMetaObject::invokeMethod
// is built inside Qt, where no mark can reach it). The function runs at that
// thread's event loop's next turn, and never when the context is gone by then.
// Any thread; may throw std::bad_alloc.
#pragma once

#include <functional>

class QObject;

#if defined(__SANITIZE_THREAD__)
#define OV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OV_THREAD_SANITIZER 1
#endif
#endif

#ifdef OV_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace ui
{

inline void ReleaseToReceiver([[maybe_unused]] const void* event)
{
#ifdef OV_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(event));
#endif
}

inline void AcquireFromPoster([[maybe_unused]] const void* event)
{
#ifdef OV_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(event));
#endif
}

void PostCall(QObject* context, std::function<void()> call);

} // namespace ui
