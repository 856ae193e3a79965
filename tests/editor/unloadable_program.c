/* A program the dynamic loader cannot start: it needs libtarnu_gone.so, which the build leaves
   where the loader never looks. Built twice: as that library (TARNU_GONE_LIBRARY) and as the
   program. */
#ifdef TARNU_GONE_LIBRARY
int tarnu_gone(void) { return 0; }
#else
int tarnu_gone(void);
int main(void) { return tarnu_gone(); }
#endif
