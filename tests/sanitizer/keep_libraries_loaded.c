/* Preloaded into the sanitizer build's tests (the asan test preset): dlclose keeps every library
   loaded, so the leak check at exit still knows which library made an allocation (the GL driver and
   the message bus library are unloaded by SDL before it runs, leaving frames no suppression can
   match). */

int dlclose(void* handle) {
  (void)handle;
  return 0;
}
