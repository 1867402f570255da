// Reports that the thread sanitizer gets wrong; compiled into every test program of a thread-sanitizer build.
//
// Boost.Asio counts the references to a type-erased executor that does not fit in place (a strand held in an
// any_io_executor) with a release decrement followed by an acquire fence. The sanitizer does not model
// fences, so when the last two copies of such an executor go on different threads it reports the delete that
// follows as racing with the other thread's decrement.
extern "C" const char* __tsan_default_suppressions() {
  return "race:boost::asio::execution::detail::shared_target_executor\n";
}
