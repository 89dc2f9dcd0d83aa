# Lua 5.1 from the Debian source package, built the way the engine needs it:
#  - compiled as C++, so that errors travel as C++ exceptions through native frames;
#  - numbers are single-precision floats, written with "%.6g";
#  - loading of compiled modules is switched off;
#  - numbers convert to integers for every value without undefined behaviour: toward zero, beyond the range
#    to its nearest end, NaN to 0 (a table key of 1e30 or -2147483648 in a save file must not be able to
#    crash the game);
#  - jump lists grow in constant time, so that long chains of "and", "or", "elseif" or "break" compile in
#    linear time;
#  - library functions that work long inside one call (pattern matching, sorting, copying, comparing or
#    scanning many bytes, converting a string to a number, walking past a table's empty slots, compiling a
#    chunk that a script loads, a collection that a script asks for, ...), and arithmetic and numeric for
#    loops on strings, count their work as instructions, and a coroutine runs under the hook and on the count
#    of the thread that resumes it (and its resumer takes over the count and what the hook changed), and a
#    finalizer under the hook too, so that the count hook of the engine's limits stops whatever runs inside
#    them; a finalizer runs only from a collector's step that script code takes on a thread with a count hook
#    (an allocating instruction, the return of a library function while the finalizers wait, a collection it
#    asks for), or when the engine runs the queued ones at the end of a callback (luaC_runfinalizers), under the
#    count hook only (no line, call or return hook sees it, as in the stock interpreter), never from a step
#    that a C API call takes, inside a hook, or while the engine holds or pauses the finalizers (the collector
#    waits in its finalize phase with them queued, and ends its cycle only once a pause's worth of allocation
#    comes), and none once the close's time is up (luaC_dropfinalizers); the collector stands still while a
#    finalizer runs;
#  - the pattern matcher recurses at most 200 levels ("pattern too complex" beyond), and string.rep takes its
#    count down only while it is positive;
#  - print writes each line out at once, also when standard output is a file or a pipe;
#  - a table whose growth memory refuses is left as it was (the registry's references among its entries).
# The sources are copied into the build tree and the settings are applied to the copies.

set(_lua_src "${GAME_DEPS_DIR}/lua5.1/src")
if(NOT EXISTS "${_lua_src}/luaconf.h")
  message(FATAL_ERROR "Lua 5.1 sources not found in ${_lua_src}; run bootstrap.sh first")
endif()

set(_lua_dir "${CMAKE_BINARY_DIR}/deps/lua5.1")
file(GLOB _lua_files "${_lua_src}/*.c" "${_lua_src}/*.h")
# The patched files are written below, only when their text changes, so that a new configure rebuilds nothing.
list(REMOVE_ITEM _lua_files "${_lua_src}/luaconf.h" "${_lua_src}/ltable.c" "${_lua_src}/lstrlib.c" "${_lua_src}/lcode.c"
     "${_lua_src}/ltablib.c" "${_lua_src}/lbaselib.c" "${_lua_src}/lvm.c" "${_lua_src}/lauxlib.c" "${_lua_src}/lgc.c"
     "${_lua_src}/lgc.h" "${_lua_src}/lapi.c" "${_lua_src}/loslib.c" "${_lua_src}/liolib.c" "${_lua_src}/loadlib.c"
     "${_lua_src}/ldo.c" "${_lua_src}/ldo.h" "${_lua_src}/lstate.h" "${_lua_src}/lstate.c" "${_lua_src}/ltable.h")
# The others are copied the same way, so that a file that stops being patched has a new time and is compiled
# again (a copy that kept the source's time would look older than the object built from the patched text).
foreach(_file ${_lua_files})
  get_filename_component(_name "${_file}" NAME)
  file(READ "${_file}" _text)
  game_write_file("${_lua_dir}/${_name}" "${_text}")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_lua_src}/luaconf.h")

# _lua_replace(VAR from to): replaces the text in the source held in VAR, which must contain it.
function(_lua_replace var from to)
  string(FIND "${${var}}" "${from}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "${var}: expected text not found: ${from}")
  endif()
  string(REPLACE "${from}" "${to}" _text "${${var}}")
  set(${var} "${_text}" PARENT_SCOPE)
endfunction()
# _lua_write(file VAR): the patched source into the build tree, only when its text changed.
function(_lua_write file var)
  game_write_file("${_lua_dir}/${file}" "${${var}}")
endfunction()

file(READ "${_lua_src}/luaconf.h" _conf)
function(_lua_conf_replace from to)
  _lua_replace(_conf "${from}" "${to}")
  set(_conf "${_conf}" PARENT_SCOPE)
endfunction()
_lua_conf_replace("#define LUA_NUMBER_DOUBLE\n" "/* numbers are single-precision floats */\n")
_lua_conf_replace("#define LUA_NUMBER	double" "#define LUA_NUMBER	float")
_lua_conf_replace("#define LUA_NUMBER_SCAN		\"%lf\"" "#define LUA_NUMBER_SCAN		\"%f\"")
_lua_conf_replace("#define LUA_NUMBER_FMT		\"%.14g\"" "#define LUA_NUMBER_FMT		\"%.6g\"")
_lua_conf_replace("#define lua_str2number(s,p)	strtod((s), (p))" "#define lua_str2number(s,p)	strtof((s), (p))")
_lua_conf_replace("#define luai_nummod(a,b)	((a) - floor((a)/(b))*(b))"
                  "#define luai_nummod(a,b)	((a) - floorf((a)/(b))*(b))")
_lua_conf_replace("#define luai_numpow(a,b)	(pow(a,b))" "#define luai_numpow(a,b)	(powf(a,b))")
# No dlopen: compiled modules cannot be loaded.
_lua_conf_replace("#define LUA_DL_DLOPEN\n" "/* loading of compiled modules is switched off */\n")
# A plain cast of a float outside the integer's range is undefined.
_lua_conf_replace("#define lua_number2int(i,d)	((i)=(int)(d))\n#define lua_number2integer(i,d)	((i)=(lua_Integer)(d))\n"
"/* toward zero; beyond the range its nearest end; NaN 0 */
#include <stdint.h>
static inline int luai_number2int (LUA_NUMBER d) {
  if (d >= (LUA_NUMBER)INT_MAX) return INT_MAX;
  if (d <= (LUA_NUMBER)INT_MIN) return INT_MIN;
  return d == d ? (int)d : 0;
}
static inline LUA_INTEGER luai_number2integer (LUA_NUMBER d) {
  if (d >= (LUA_NUMBER)PTRDIFF_MAX) return PTRDIFF_MAX;
  if (d <= (LUA_NUMBER)PTRDIFF_MIN) return PTRDIFF_MIN;
  return d == d ? (LUA_INTEGER)d : 0;
}
#define lua_number2int(i,d)	((i)=luai_number2int(d))
#define lua_number2integer(i,d)	((i)=luai_number2integer(d))
")
# Debian's luaconf.h takes the multiarch triplet for its module paths from a generated header.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(_lua_multiarch "${CMAKE_LIBRARY_ARCHITECTURE}")
else()
  set(_lua_multiarch "${CMAKE_SYSTEM_PROCESSOR}-linux-gnu")
endif()
game_write_file("${_lua_dir}/lua5.1-deb-multiarch.h" "#define DEB_HOST_MULTIARCH \"${_lua_multiarch}\"\n")
_lua_write(luaconf.h _conf)

# The integer key INT_MIN (-2147483648) must not overflow in the array-part test.
file(READ "${_lua_src}/ltable.c" _ltable)
_lua_replace(_ltable "if (cast(unsigned int, key-1) < cast(unsigned int, t->sizearray))"
                     "if (cast(unsigned int, key) - 1u < cast(unsigned int, t->sizearray))")
# A traversal step goes past the empty slots before the next entry and tells how many in its answer, which
# ltable.h's declaration describes (lapi.c below counts them): positive for an entry, 1 more than the empty
# slots before it; at the end 0 or negative, 0 less the empty slots it went past. The count travels in the
# answer, so that a step stores nothing more than the stock one.
_lua_replace(_ltable "int luaH_next (lua_State *L, Table *t, StkId key) {
  int i = findindex(L, t, key);  /* find original element */
"
"int luaH_next (lua_State *L, Table *t, StkId key) {
  int i = findindex(L, t, key);  /* find original element */
  int first = i + 1;
")
_lua_replace(_ltable "      setobj2s(L, key+1, &t->array[i]);
      return 1;"
"      setobj2s(L, key+1, &t->array[i]);
      return 1 + i - first;")
_lua_replace(_ltable "      setobj2s(L, key+1, gval(gnode(t, i)));
      return 1;"
"      setobj2s(L, key+1, gval(gnode(t, i)));
      return 1 + t->sizearray + i - first;")
_lua_replace(_ltable "  return 0;  /* no more elements */"
"  return first - t->sizearray - sizenode(t);  /* no more elements */")
# A table's resize makes its new hash part before it grows its array part, and puts the old hash part back when
# the memory for that growth cannot be had: growing the array first would leave the entries of the old hash part
# whose keys fall into the grown array unreachable (the registry's references among them).
_lua_replace(_ltable "  Node *nold = t->node;  /* save old hash ... */
  if (nasize > oldasize)  /* array part must grow? */
    setarrayvector(L, t, nasize);
  /* create new hash part with appropriate size */
  setnodevector(L, t, nhsize);  \n"
"  Node *nold = t->node;  /* save old hash ... */
  Node *oldlastfree = t->lastfree;
  /* create new hash part with appropriate size */
  setnodevector(L, t, nhsize);
  if (nasize > oldasize) {  /* array part must grow? */
    try {
      setarrayvector(L, t, nasize);
    } catch (...) {
      if (t->node != dummynode) luaM_freearray(L, t->node, sizenode(t), Node);
      t->node = nold;
      t->lsizenode = cast_byte(oldhsize);
      t->lastfree = oldlastfree;
      throw;
    }
  }
")
_lua_write(ltable.c _ltable)
file(READ "${_lua_src}/ltable.h" _ltableh)
_lua_replace(_ltableh "LUAI_FUNC int luaH_next (lua_State *L, Table *t, StkId key);"
"/* The entry of t after key (after none when key is nil): its key and value go to key and key+1. The answer
   is positive when there is one, 1 more than the empty slots passed on the way to it, and 0 or negative at
   the end, 0 less the empty slots passed: an entry was found only when it is above 0. */
LUAI_FUNC int luaH_next (lua_State *L, Table *t, StkId key);")
_lua_write(ltable.h _ltableh)
# string.format's integer conversions cast the float directly; go through the defined conversion instead.
file(READ "${_lua_src}/lstrlib.c" _lstrlib)
foreach(_type "int" "LUA_INTFRM_T" "unsigned LUA_INTFRM_T")
  _lua_replace(_lstrlib "sprintf(buff, form, (${_type})luaL_checknumber(L, arg));"
                        "sprintf(buff, form, (${_type})luaL_checkinteger(L, arg));")
endforeach()

# The count hook runs between instructions, so a library function that works long inside one call would run
# beyond the engine's limits (a backtracking pattern search can take years, upper of 4 MB in a loop minutes).
# Such functions count their work as instructions with luaW_steps, and the hook runs as it would in a loop of
# Lua code: pattern items, comparisons and moved elements one step each, and the bytes that a call copies,
# compares or scans one step per LUAW_BYTESTEP. The hook may raise an error wherever a step is counted, so
# steps are counted only where an error can be raised already and the stack holds nothing the hook could move
# (no stack pointer is used after the count). Counting sits on the paths of everyday calls (every number
# argument, every step of pairs), so what runs there stays as small as the stock code: the hook's part of a
# count and the counted slow paths are functions of their own, never inlined into their callers. LUAW_UNCOUNTED
# leaves every count out (the benchmark's reference build), and takes the stock paths where counting replaced
# them.
game_write_file("${_lua_dir}/lwork.h" "/*
** Work of the library functions counted as instructions for the count hook (added by the engine's build).
*/
#ifndef lwork_h
#define lwork_h

#include <stddef.h>
#include <string.h>

#include \"ldebug.h\"
#include \"ldo.h\"
#include \"lstate.h\"

/* recursion levels of the pattern matcher */
#define LUAW_MAXMATCHDEPTH	200

/* Bytes copied, compared or scanned per step. A VM instruction takes 2.5 to 4 ns; memcpy, memcmp, memchr
   and strcoll go through 30 to 80 bytes a ns, so 64 bytes cost about an instruction or less. Loops that
   handle a byte at a time (upper, reverse, format's %q, the replacements that gsub copies) run 20 to 29
   machine instructions a byte: 1.2 to 3.8 ns a byte in the release build, a step as long as 20 to 100
   instructions, and 29 to 56 ns a byte where their result goes to memory that the process had not used yet.
   What the library's buffer builds is counted again as it joins its pieces (6 times over for 16 MB), so the
   hook still runs every 10 to 22 KB of their input: every 0.01 to 0.1 ms, up to 0.8 ms into new memory. */
#define LUAW_BYTESTEP	64

/* what runs rarely: kept out of the callers of the counts */
#if defined(__GNUC__)
#define LUAW_NOINLINE	__attribute__((noinline))
#else
#define LUAW_NOINLINE
#endif

#if defined(LUAW_UNCOUNTED)
#define luaW_steps(L,n)	((void)0)
#else
/* n steps that reach the end of the hook's count: the hook runs each time the count runs out (lapi.c). */
LUAI_FUNC void luaW_pasthookcount (lua_State *L, size_t n);

/* Counts n steps of the running function as n instructions: the count hook then runs as it does after as
   many instructions of Lua code, once for each time its count runs out (a call that counts a hundred
   periods runs it a hundred times, and the rest stays counted towards the next), and may raise an error
   from here. Work that native code does while no function runs on the thread never runs the hook (an error
   there would have no protected call to go to). Most calls count nothing (short strings); of the others,
   most take the hook's count down, which nothing reads while no count hook is set. */
static inline void luaW_steps (lua_State *L, size_t n) {
  if (n > 0) {
    if (L->hookcount > 0 && n < (size_t)L->hookcount)
      L->hookcount -= (int)n;
    else
      luaW_pasthookcount(L, n);
  }
}
#endif

/* A coroutine that a script resumes goes on with the count of its resumer, which goes on with the
   coroutine's when the coroutine yields, returns or fails: the instructions of a thread and of the
   coroutines it resumes make one count, as if they ran on one thread. */
static inline void luaW_handcount (lua_State *from, lua_State *to) {
  to->hookcount = from->hookcount;
}

/* The bytes at the start of l and r (n at most) that are alike, found in blocks of LUAW_BYTESTEP bytes and
   more, each twice as long as the one before: more than half of them less a block. A comparison of the two
   strings goes about as far. */
static inline size_t luaW_sameprefix (const char *l, const char *r, size_t n) {
  size_t same = 0, block = LUAW_BYTESTEP;
  while (block <= n - same && memcmp(l + same, r + same, block) == 0) {
    same += block;
    block *= 2;
  }
  return same;
}

#if defined(LUAW_UNCOUNTED)
#define luaW_next(L,idx)	lua_next(L, idx)
#else
/* lua_next, counting a step for each empty slot it goes past (lapi.c). */
LUA_API int luaW_next (lua_State *L, int idx);
#endif

/* Steps of converting the value to a number: strtod goes through every byte of a string, a step per
   LUAW_BYTESTEP of them; nothing for any other value. */
static inline size_t luaW_numeralsteps (const TValue *o) {
  return ttisstring(o) ? tsvalue(o)->len / LUAW_BYTESTEP : 0;
}

/* The value at idx as a number, as lua_tonumber reads it, with a string converted once and counted (the
   library's readers otherwise convert it twice: lua_isnumber, then lua_tonumber); *isnum tells whether the
   value is a number. A number takes lua_tonumber's path, one look at the value in place (lapi.c). The hook
   may run here: callers are library functions that may raise errors. */
LUA_API lua_Number luaW_tonumber (lua_State *L, int idx, int *isnum);

#endif
")
_lua_replace(_lstrlib "#include \"lualib.h\"\n" "#include \"lualib.h\"\n#include \"lwork.h\"\n")
# string.sub: the bytes of the substring it copies.
_lua_replace(_lstrlib "  if (start <= end)
    lua_pushlstring(L, s+start-1, end-start+1);"
"  if (start <= end) {
    luaW_steps(L, (size_t)(end-start+1) / LUAW_BYTESTEP);
    lua_pushlstring(L, s+start-1, end-start+1);
  }")
# Every pattern item the matcher tries is a step, and so is every character a repetition or a balance scans.
# A character class is scanned whenever the matcher looks for its end and whenever it tests a character
# against it: its bytes count each time. A class of LUAW_BYTESTEP bytes or more counts its walk at each
# character it is tested against, before the walk, so that the hook runs between the characters of a
# repetition (a repetition of a 1 MB class over 1 MB is 2^40 tests); shorter classes count nothing for their
# bytes and take the stock path. A repetition counts its characters once it has gone through them.
_lua_replace(_lstrlib "  init: /* using goto's to optimize tail recursion */\n"
                      "  init: /* using goto's to optimize tail recursion */\n  luaW_steps(ms->L, 1);\n")
_lua_replace(_lstrlib "    case '[': {
      if (*p == '^') p++;
      do {  /* look for a `]' */
        if (*p == '\\0')
          luaL_error(ms->L, \"malformed pattern (missing \" LUA_QL(\"]\") \")\");
        if (*(p++) == L_ESC && *p != '\\0')
          p++;  /* skip escapes (e.g. `%]') */
      } while (*p != ']');
      return p+1;"
"    case '[': {
      const char *first = p;
      if (*p == '^') p++;
      do {  /* look for a `]' */
        if (*p == '\\0') {
          luaW_steps(ms->L, (size_t)(p - first) / LUAW_BYTESTEP);
          luaL_error(ms->L, \"malformed pattern (missing \" LUA_QL(\"]\") \")\");
        }
        if (*(p++) == L_ESC && *p != '\\0')
          p++;  /* skip escapes (e.g. `%]') */
      } while (*p != ']');
      luaW_steps(ms->L, (size_t)(p - first) / LUAW_BYTESTEP);
      return p+1;")
_lua_replace(_lstrlib "static int singlematch (int c, const char *p, const char *ep) {"
"#if !defined(LUAW_UNCOUNTED)
/* A class of LUAW_BYTESTEP bytes or more is tested against a character: its walk counted first. */
static LUAW_NOINLINE int matchlongclass (MatchState *ms, int c, const char *p, const char *ep) {
  luaW_steps(ms->L, (size_t)(ep - p) / LUAW_BYTESTEP);
  return matchbracketclass(c, p, ep-1);
}
#endif


static int singlematch (MatchState *ms, int c, const char *p, const char *ep) {")
_lua_replace(_lstrlib "    case '[': return matchbracketclass(c, p, ep-1);"
"#if defined(LUAW_UNCOUNTED)
    case '[': return matchbracketclass(c, p, ep-1);
#else
    case '[': return ep - p < LUAW_BYTESTEP ? matchbracketclass(c, p, ep-1) : matchlongclass(ms, c, p, ep);
#endif")
_lua_replace(_lstrlib "singlematch(uchar(*(s+i)), p, ep)" "singlematch(ms, uchar(*(s+i)), p, ep)")
_lua_replace(_lstrlib "singlematch(uchar(*s), p, ep)" "singlematch(ms, uchar(*s), p, ep)")
_lua_replace(_lstrlib "    i++;
  /* keeps trying to match with the maximum repetitions */"
"    i++;
  luaW_steps(ms->L, (size_t)i);
  /* keeps trying to match with the maximum repetitions */")
_lua_replace(_lstrlib "    int cont = 1;
    while (++s < ms->src_end) {
      if (*s == e) {
        if (--cont == 0) return s+1;
      }
      else if (*s == b) cont++;
    }
"
"    int cont = 1;
    const char *init = s;
    while (++s < ms->src_end) {
      if (*s == e) {
        if (--cont == 0) {
          luaW_steps(ms->L, (size_t)(s - init));
          return s+1;
        }
      }
      else if (*s == b) cont++;
    }
    luaW_steps(ms->L, (size_t)(s - init));
")
# A back reference compares the capture's bytes when the subject has as many left (a position capture's length
# reads as more than any subject has: nothing is compared).
_lua_replace(_lstrlib "  len = ms->capture[l].len;
"
"  len = ms->capture[l].len;
  if ((size_t)(ms->src_end-s) >= len) luaW_steps(ms->L, len / LUAW_BYTESTEP);
")
# A plain search: every place where the first character matches is a step, its comparison more, and so are
# the bytes that memchr went through to find it (or not) and those of the pattern looked at for specials.
_lua_replace(_lstrlib "static const char *lmemfind (const char *s1, size_t l1,"
                      "static const char *lmemfind (lua_State *L, const char *s1, size_t l1,")
_lua_replace(_lstrlib "      init++;   /* 1st char is already checked */
"
"      init++;   /* 1st char is already checked */
      luaW_steps(L, 1 + (size_t)(init - s1) / LUAW_BYTESTEP + l2 / LUAW_BYTESTEP);
")
_lua_replace(_lstrlib "    return NULL;  /* not found */
"
"    luaW_steps(L, l1 / LUAW_BYTESTEP);
    return NULL;  /* not found */
")
_lua_replace(_lstrlib "lmemfind(s+init, l1-init, p, l2)" "lmemfind(L, s+init, l1-init, p, l2)")
_lua_replace(_lstrlib "      strpbrk(p, SPECIALS) == NULL)) {  /* or no special characters? */"
                      "      nospecials(L, p, l2))) {  /* or no special characters? */")
_lua_replace(_lstrlib "static int str_find_aux (lua_State *L, int find) {"
"/* whether the pattern has no special characters */
static int nospecials (lua_State *L, const char *p, size_t l) {
  const char *special = strpbrk(p, SPECIALS);
  luaW_steps(L, (special != NULL ? (size_t)(special - p) : l) / LUAW_BYTESTEP);
  return special == NULL;
}


static int str_find_aux (lua_State *L, int find) {")
# string.rep of an empty string grows nothing that the memory limit would stop.
# The count is taken down only while it is positive: a count of -2^31 must not be decremented.
_lua_replace(_lstrlib "  while (n-- > 0)
    luaL_addlstring(&b, s, l);"
"  for (; n > 0; n--) {
    luaW_steps(L, 1);
    luaL_addlstring(&b, s, l);
  }")
# The matcher recurses once for each pattern item with a quantifier or a capture, so a long pattern such as
# ("a*"):rep(200000) would overflow the C stack; past 200 levels the match fails with a script error.
_lua_replace(_lstrlib "  int level;  /* total number of captures (finished or unfinished) */
"
"  int level;  /* total number of captures (finished or unfinished) */
  int matchdepth;  /* recursion levels of match left */
")
_lua_replace(_lstrlib "ms.level = 0;\n" "ms.level = 0;  ms.matchdepth = LUAW_MAXMATCHDEPTH;\n")
_lua_replace(_lstrlib "static const char *match (MatchState *ms, const char *s, const char *p) {
  init:"
"static const char *do_match (MatchState *ms, const char *s, const char *p) {
  init:")
_lua_replace(_lstrlib "static const char *lmemfind ("
"static const char *match (MatchState *ms, const char *s, const char *p) {
  const char *res;
  if (ms->matchdepth-- == 0)
    luaL_error(ms->L, \"pattern too complex\");
  res = do_match(ms, s, p);
  ms->matchdepth++;
  return res;
}


static const char *lmemfind (")
_lua_write(lstrlib.c _lstrlib)
# table.sort: every comparison is a step (comparing numbers or strings runs no instruction); table.insert and
# table.remove: every element they move (a position of -2^31 moves two billion); table.concat: every element
# it joins (empty strings add no bytes to count); table.maxn, table.foreach and table.foreachi: every entry they
# look at (the function they call may be a C function, which runs no instruction), and every empty slot that
# maxn and foreach go past (see lapi.c below).
file(READ "${_lua_src}/ltablib.c" _ltablib)
_lua_replace(_ltablib "#include \"lualib.h\"\n" "#include \"lualib.h\"\n#include \"lwork.h\"\n")
_lua_replace(_ltablib "static int sort_comp (lua_State *L, int a, int b) {
"
"static int sort_comp (lua_State *L, int a, int b) {
  luaW_steps(L, 1);
")
_lua_replace(_ltablib "      for (i = e; i > pos; i--) {  /* move up elements */
"
"      for (i = e; i > pos; i--) {  /* move up elements */
        luaW_steps(L, 1);
")
_lua_replace(_ltablib "  for ( ;pos<e; pos++) {
"
"  for ( ;pos<e; pos++) {
    luaW_steps(L, 1);
")
_lua_replace(_ltablib "static void addfield (lua_State *L, luaL_Buffer *b, int i) {
"
"static void addfield (lua_State *L, luaL_Buffer *b, int i) {
  luaW_steps(L, 1);
")
_lua_replace(_ltablib "    lua_pop(L, 1);  /* remove value */
    if (lua_type(L, -1) == LUA_TNUMBER) {"
"    lua_pop(L, 1);  /* remove value */
    luaW_steps(L, 1);
    if (lua_type(L, -1) == LUA_TNUMBER) {")
_lua_replace(_ltablib "  for (i=1; i <= n; i++) {
    lua_pushvalue(L, 2);  /* function */"
"  for (i=1; i <= n; i++) {
    luaW_steps(L, 1);
    lua_pushvalue(L, 2);  /* function */")
_lua_replace(_ltablib "  lua_pushnil(L);  /* first key */
  while (lua_next(L, 1)) {
    lua_pushvalue(L, 2);  /* function */"
"  lua_pushnil(L);  /* first key */
  while (luaW_next(L, 1)) {
    luaW_steps(L, 1);
    lua_pushvalue(L, 2);  /* function */")
_lua_replace(_ltablib "  lua_pushnil(L);  /* first key */
  while (lua_next(L, 1)) {
    lua_pop(L, 1);  /* remove value */"
"  lua_pushnil(L);  /* first key */
  while (luaW_next(L, 1)) {
    lua_pop(L, 1);  /* remove value */")
_lua_write(ltablib.c _ltablib)
# A coroutine runs under the hook of the thread that resumes it: inside the engine's limits it is bounded
# whoever created it, and outside them it runs free again. It goes on with its resumer's count, and its
# resumer with the coroutine's when it yields, returns or fails, so that a coroutine that ends before the
# count runs out is counted all the same. A change that the hook makes to its count while the coroutine runs
# holds for the resumer: a hook that stops every instruction once a limit is passed stops the resumer's next
# one too.
file(READ "${_lua_src}/lbaselib.c" _lbaselib)
_lua_replace(_lbaselib "#include \"lualib.h\"\n" "#include \"lualib.h\"\n#include \"lwork.h\"\n")
_lua_replace(_lbaselib "  lua_setlevel(L, co);
  status = lua_resume(co, narg);"
"  lua_setlevel(L, co);
  if (lua_gethook(co) != lua_gethook(L) || lua_gethookmask(co) != lua_gethookmask(L) ||
      lua_gethookcount(co) != lua_gethookcount(L))
    lua_sethook(co, lua_gethook(L), lua_gethookmask(L), lua_gethookcount(L));
  luaW_handcount(L, co);
  status = lua_resume(co, narg);
  if (lua_gethook(co) == lua_gethook(L) && lua_gethookmask(co) == lua_gethookmask(L)) {
    if (lua_gethookcount(co) != lua_gethookcount(L))
      lua_sethook(L, lua_gethook(co), lua_gethookmask(co), lua_gethookcount(co));
    luaW_handcount(co, L);
  }")
# The compiler goes through the source of a chunk that a script loads (loadstring, load, loadfile, dofile,
# require) without running an instruction: the readers that hand it the text count its bytes. The hook runs
# inside the protected parse, as a reader function of load runs there: the load fails with the limit's message
# and the script meets the limit again at its next instruction.
_lua_replace(_lbaselib "    lua_replace(L, 3);  /* save string in a reserved stack slot */
    return lua_tolstring(L, 3, size);"
"    const char *piece;
    lua_replace(L, 3);  /* save string in a reserved stack slot */
    piece = lua_tolstring(L, 3, size);
    luaW_steps(L, *size / LUAW_BYTESTEP);
    return piece;")
# Standard output is block-buffered when it is a file or a pipe: the scripts' lines would come out only when
# the buffer fills or the process ends, and not at all when it is killed. The game's process belongs to the
# TV's player, so the library cannot count on the player to change that; each printed line is flushed.
_lua_replace(_lbaselib "  fputs(\"\\n\", stdout);
  return 0;"
"  fputs(\"\\n\", stdout);
  fflush(stdout);  /* each line goes out as it is written */
  return 0;")
# tonumber converts a string once, counted (see luaW_tonumber); with a base other than 10, strtoul and the
# spaces after go through the whole string. setfenv's test for level 0 converts once, counted. print counts the
# bytes it writes.
_lua_replace(_lbaselib "    luaL_checkany(L, 1);
    if (lua_isnumber(L, 1)) {
      lua_pushnumber(L, lua_tonumber(L, 1));
      return 1;
    }"
"    int isnum;
    lua_Number n;
    luaL_checkany(L, 1);
    n = luaW_tonumber(L, 1, &isnum);
    if (isnum) {
      lua_pushnumber(L, n);
      return 1;
    }")
_lua_replace(_lbaselib "    n = strtoul(s1, &s2, base);
"
"    n = strtoul(s1, &s2, base);
    luaW_steps(L, lua_objlen(L, 1) / LUAW_BYTESTEP);
")
_lua_replace(_lbaselib "  if (lua_isnumber(L, 1) && lua_tonumber(L, 1) == 0) {"
"  int isnum;
  if (luaW_tonumber(L, 1, &isnum) == 0 && isnum) {")
_lua_replace(_lbaselib "    fputs(s, stdout);
    lua_pop(L, 1);  /* pop result */"
"    fputs(s, stdout);
    luaW_steps(L, lua_objlen(L, -1) / LUAW_BYTESTEP);
    lua_pop(L, 1);  /* pop result */")
_lua_replace(_lbaselib "  lua_settop(L, 2);  /* create a 2nd argument if there isn't one */
  if (lua_next(L, 1))
    return 2;"
"  lua_settop(L, 2);  /* create a 2nd argument if there isn't one */
  if (luaW_next(L, 1))
    return 2;")
_lua_write(lbaselib.c _lbaselib)
# The os and io functions that go through a string's bytes or a file's count them too: os.time reads each
# field as a number (converted once, counted), os.setlocale and os.getenv count the name that the C library
# scans, io.write and a file's write the bytes they write, io.open the mode that the C library scans, and
# reading a number the bytes that fscanf goes through (from a file that tells its position). package.path and
# package.cpath: require counts the separators and the template it goes through for each file it tries.
file(READ "${_lua_src}/loslib.c" _loslib)
_lua_replace(_loslib "#include \"lualib.h\"\n" "#include \"lualib.h\"\n#include \"lwork.h\"\n")
_lua_replace(_loslib "  int res;
  lua_getfield(L, -1, key);
  if (lua_isnumber(L, -1))
    res = (int)lua_tointeger(L, -1);"
"  int res, isnum;
  lua_Number n;
  lua_getfield(L, -1, key);
  n = luaW_tonumber(L, -1, &isnum);
  if (isnum) {
    lua_Integer i;
    lua_number2integer(i, n);
    res = (int)i;
  }")
_lua_replace(_loslib "  int op = luaL_checkoption(L, 2, \"all\", catnames);
"
"  int op = luaL_checkoption(L, 2, \"all\", catnames);
  if (l != NULL) luaW_steps(L, lua_objlen(L, 1) / LUAW_BYTESTEP);
")
_lua_replace(_loslib "  lua_pushstring(L, getenv(luaL_checkstring(L, 1)));  /* if NULL push nil */"
"  const char *name = luaL_checkstring(L, 1);
  luaW_steps(L, lua_objlen(L, 1) / LUAW_BYTESTEP);
  lua_pushstring(L, getenv(name));  /* if NULL push nil */")
_lua_write(loslib.c _loslib)
file(READ "${_lua_src}/liolib.c" _liolib)
_lua_replace(_liolib "#include \"lualib.h\"\n" "#include \"lualib.h\"\n#include \"lwork.h\"\n")
_lua_replace(_liolib "  FILE **pf = newfile(L);
  *pf = fopen(filename, mode);"
"  FILE **pf;
  luaW_steps(L, lua_objlen(L, 2) / LUAW_BYTESTEP);
  pf = newfile(L);
  *pf = fopen(filename, mode);")
_lua_replace(_liolib "  lua_Number d;
  if (fscanf(f, LUA_NUMBER_SCAN, &d) == 1) {"
"  lua_Number d;
  long start = ftell(f);
  int got = fscanf(f, LUA_NUMBER_SCAN, &d);
  long end = ftell(f);
  if (start >= 0 && end > start) luaW_steps(L, (size_t)(end - start) / LUAW_BYTESTEP);
  if (got == 1) {")
_lua_replace(_liolib "      status = status && (fwrite(s, sizeof(char), l, f) == l);
"
"      status = status && (fwrite(s, sizeof(char), l, f) == l);
      luaW_steps(L, l / LUAW_BYTESTEP);
")
_lua_write(liolib.c _liolib)
file(READ "${_lua_src}/loadlib.c" _loadlib)
_lua_replace(_loadlib "#include \"lualib.h\"\n" "#include \"lualib.h\"\n#include \"lwork.h\"\n")
_lua_replace(_loadlib "  const char *l;
  while (*path == *LUA_PATHSEP) path++;  /* skip separators */
  if (*path == '\\0') return NULL;  /* no more templates */
  l = strchr(path, *LUA_PATHSEP);  /* find next separator */
  if (l == NULL) l = path + strlen(path);"
"  const char *l, *start = path;
  while (*path == *LUA_PATHSEP) path++;  /* skip separators */
  if (*path == '\\0') {
    luaW_steps(L, (size_t)(path - start) / LUAW_BYTESTEP);
    return NULL;  /* no more templates */
  }
  l = strchr(path, *LUA_PATHSEP);  /* find next separator */
  if (l == NULL) l = path + strlen(path);
  luaW_steps(L, (size_t)(l - start) / LUAW_BYTESTEP);")
_lua_write(loadlib.c _loadlib)
# The stock code appends a jump to a jump list by walking the whole list, so that chains of "and", "or",
# "elseif" or "break" compile in time quadratic in their length (a 240 KB text of "a and a and ..." takes
# seconds). The order of a list does not matter to the code generator: a single new jump goes in front.
file(READ "${_lua_src}/lcode.c" _lcode)
_lua_replace(_lcode "  else if (*l1 == NO_JUMP)
    *l1 = l2;
  else {"
"  else if (*l1 == NO_JUMP)
    *l1 = l2;
  else if (getjump(fs, l2) == NO_JUMP) {  /* one jump: put it in front */
    fixjump(fs, l2, *l1);
    *l1 = l2;
  }
  else {")
_lua_write(lcode.c _lcode)
# Concatenation (the operator, and what a library's buffer joins) counts the bytes of each string it makes,
# after making it; comparing strings, the bytes alike at their start, and a step for each NUL byte that the
# comparison goes past (it compares the pieces between them one by one: a string of NUL bytes is as many
# comparisons).
file(READ "${_lua_src}/lvm.c" _lvm)
_lua_replace(_lvm "#include \"lvm.h\"\n" "#include \"lvm.h\"\n#include \"lwork.h\"\n")
_lua_replace(_lvm "      setsvalue2s(L, top-n, luaS_newlstr(L, buffer, tl));
"
"      setsvalue2s(L, top-n, luaS_newlstr(L, buffer, tl));
      luaW_steps(L, tl / LUAW_BYTESTEP);  /* top is not used after this */
")
_lua_replace(_lvm "static int l_strcmp (const TString *ls, const TString *rs) {
  const char *l = getstr(ls);
  size_t ll = ls->tsv.len;
  const char *r = getstr(rs);
  size_t lr = rs->tsv.len;
"
"static int l_strcmp (lua_State *L, const TString *ls, const TString *rs) {
  const char *l = getstr(ls);
  size_t ll = ls->tsv.len;
  const char *r = getstr(rs);
  size_t lr = rs->tsv.len;
  luaW_steps(L, luaW_sameprefix(l, r, ll < lr ? ll : lr) / LUAW_BYTESTEP);
")
_lua_replace(_lvm "      len++;
      l += len; ll -= len; r += len; lr -= len;"
"      len++;
      l += len; ll -= len; r += len; lr -= len;
      luaW_steps(L, 1);  /* the next piece is a comparison of its own */")
_lua_replace(_lvm "l_strcmp(rawtsvalue(l), rawtsvalue(r))" "l_strcmp(L, rawtsvalue(l), rawtsvalue(r))")
# Arithmetic on a string and a numeric for's values given as strings convert them to numbers, and strtod goes
# through every byte: the bytes of each string operand count before the operation, which runs with the stack
# as the count leaves it (the hook may move it). An operand given twice (negation gives its one operand so) is
# converted once, and a failed conversion is not made again to tell the operand that failed. The counts sit in
# functions of their own on the slow paths, never inlined, so that the interpreter's loop compiles as the stock
# one does: its paths for numbers run the stock instructions.
_lua_replace(_lvm "  if ((b = luaV_tonumber(rb, &tempb)) != NULL &&
      (c = luaV_tonumber(rc, &tempc)) != NULL) {"
"  if ((b = luaV_tonumber(rb, &tempb)) != NULL &&
      (c = rc == rb ? b : luaV_tonumber(rc, &tempc)) != NULL) {")
_lua_replace(_lvm "  else if (!call_binTM(L, rb, rc, ra, op))
    luaG_aritherror(L, rb, rc);"
"  else if (!call_binTM(L, rb, rc, ra, op))
    luaG_typeerror(L, b == NULL ? rb : rc, \"perform arithmetic on\");")
_lua_replace(_lvm "\n\n#define arith_op(op,tm) {"
"
#if defined(LUAW_UNCOUNTED)
#define arithslow(L,i,k,ra,rb,rc,op)	Arith(L, ra, rb, rc, op)
#else
/* the operands of an arithmetic instruction, or negation's one operand given twice */
#define arithrb(i)	(GET_OPCODE(i) == OP_UNM ? RB(i) : RKB(i))
#define arithrc(i)	(GET_OPCODE(i) == OP_UNM ? RB(i) : RKC(i))

/* Arithmetic on operands that are not both numbers: converting a string operand is counted before the
   operation, which then finds its operands again in the stack that the hook may have moved. */
static LUAW_NOINLINE void countedarith (lua_State *L, Instruction i, const TValue *k, TMS op) {
  StkId base = L->base;
  luaW_steps(L, luaW_numeralsteps(arithrb(i)) +
                (arithrc(i) != arithrb(i) ? luaW_numeralsteps(arithrc(i)) : 0));
  base = L->base;
  Arith(L, RA(i), arithrb(i), arithrc(i), op);
}
#define arithslow(L,i,k,ra,rb,rc,op)	countedarith(L, i, k, op)

/* the bytes of a numeric for's start, limit and step that are strings */
static LUAW_NOINLINE void countedforvalues (lua_State *L, const TValue *ra) {
  luaW_steps(L, luaW_numeralsteps(ra) + luaW_numeralsteps(ra+1) + luaW_numeralsteps(ra+2));
}
#endif


#define arith_op(op,tm) {")
_lua_replace(_lvm "          Protect(Arith(L, ra, rb, rc, tm)); \\"
                  "          Protect(arithslow(L, i, k, ra, rb, rc, tm)); \\")
_lua_replace(_lvm "          Protect(Arith(L, ra, rb, rb, TM_UNM));"
                  "          Protect(arithslow(L, i, k, ra, rb, rb, TM_UNM));")
_lua_replace(_lvm "      case OP_FORPREP: {
        const TValue *init = ra;
        const TValue *plimit = ra+1;
        const TValue *pstep = ra+2;"
"      case OP_FORPREP: {
        const TValue *init, *plimit, *pstep;
#if !defined(LUAW_UNCOUNTED)
        if (!ttisnumber(ra) || !ttisnumber(ra+1) || !ttisnumber(ra+2)) {
          Protect(countedforvalues(L, ra));
          ra = RA(i);
        }
#endif
        init = ra;
        plimit = ra+1;
        pstep = ra+2;")
# The instructions that allocate (a table, a closure, a concatenation) step the collector as script code.
_lua_replace(_lvm "        Protect(luaC_checkGC(L));" "        Protect(luaC_checkscriptGC(L));")
_lua_replace(_lvm "Protect(luaV_concat(L, c-b+1, c); luaC_checkGC(L));" "Protect(luaV_concat(L, c-b+1, c); luaC_checkscriptGC(L));")
# So does the return of a library function to script code while the finalizers wait: the function's own steps
# (the C API's) may run none.
_lua_replace(_lvm "            if (nresults >= 0) L->top = L->ci->top;
            base = L->base;"
"            if (nresults >= 0) L->top = L->ci->top;
            luaC_checkwaiting(L);
            base = L->base;")
_lua_replace(_lvm "          case PCRC: {  /* it was a C function (`precall' called it) */
            base = L->base;"
"          case PCRC: {  /* it was a C function (`precall' called it) */
            luaC_checkwaiting(L);
            base = L->base;")
_lua_write(lvm.c _lvm)
# A library's buffer counts the bytes it puts into a string: upper, lower, reverse, rep, format, gsub and
# table.concat build their results there. (The API's own pushes are not counted: native code, the engine's
# error handler among it, pushes strings where the hook must not run.) The readers of luaL_loadfile and
# luaL_loadbuffer count the source they hand to the compiler, as load's reader does (see lbaselib.c above).
file(READ "${_lua_src}/lauxlib.c" _lauxlib)
_lua_replace(_lauxlib "#include \"lauxlib.h\"\n" "#include \"lauxlib.h\"\n#include \"lwork.h\"\n")
_lua_replace(_lauxlib "  else {
    lua_pushlstring(B->L, B->buffer, l);"
"  else {
    luaW_steps(B->L, l / LUAW_BYTESTEP);
    lua_pushlstring(B->L, B->buffer, l);")
_lua_replace(_lauxlib "  *size = fread(lf->buff, 1, sizeof(lf->buff), lf->f);
"
"  *size = fread(lf->buff, 1, sizeof(lf->buff), lf->f);
  luaW_steps(L, *size / LUAW_BYTESTEP);
")
_lua_replace(_lauxlib "  *size = ls->size;
  ls->size = 0;
"
"  *size = ls->size;
  ls->size = 0;
  luaW_steps(L, *size / LUAW_BYTESTEP);
")
# An argument read as a number is converted once, counted (see luaW_tonumber). luaL_findtable (module's name)
# makes a step of each part of a dotted name, whose table it looks up or makes.
_lua_replace(_lauxlib "  lua_Number d = lua_tonumber(L, narg);
  if (d == 0 && !lua_isnumber(L, narg))  /* avoid extra test when d is not 0 */
    tag_error(L, narg, LUA_TNUMBER);
  return d;"
"  int isnum;
  lua_Number d = luaW_tonumber(L, narg, &isnum);
  if (!isnum)
    tag_error(L, narg, LUA_TNUMBER);
  return d;")
_lua_replace(_lauxlib "  lua_Integer d = lua_tointeger(L, narg);
  if (d == 0 && !lua_isnumber(L, narg))  /* avoid extra test when d is not 0 */
    tag_error(L, narg, LUA_TNUMBER);
  return d;"
"  lua_Integer d;
  lua_number2integer(d, luaL_checknumber(L, narg));
  return d;")
_lua_replace(_lauxlib "    lua_remove(L, -2);  /* remove previous table */
    fname = e + 1;"
"    lua_remove(L, -2);  /* remove previous table */
    luaW_steps(L, 1 + (size_t)(e - fname) / LUAW_BYTESTEP);
    fname = e + 1;")
_lua_write(lauxlib.c _lauxlib)
# A collection that a script asks for (collectgarbage "collect" or "step") counts the work of each step of the
# collector, which is proportional to the bytes it marks and the objects it sweeps, so that the hook can stop
# it. An error between two steps leaves the collector as an incremental collection leaves it between two
# steps, and the cycle goes on at the next allocations. The collector's steps at allocations are not counted
# (the hook must not run where memory is allocated): each stops once it has done the work that a step
# multiplier of 1000 gives, five times the default, whatever a script sets with collectgarbage("setstepmul") (the
# stock step does stepmul/100 times GCSTEPSIZE of work: a multiplier of 0 or of millions makes each step at an
# allocation a whole collection, with a pause of 0 one at every allocation).
file(READ "${_lua_src}/lgc.c" _lgc)
_lua_replace(_lgc "#include \"ltm.h\"\n" "#include \"ltm.h\"\n#include \"lwork.h\"\n")
_lua_replace(_lgc "static l_mem singlestep (lua_State *L) {" "static l_mem singlestep (lua_State *L, int script) {")
_lua_replace(_lgc "void luaC_step (lua_State *L) {
  global_State *g = G(L);"
"#define countedwork(L,w)	luaW_steps(L, 1 + (size_t)(w) / LUAW_BYTESTEP)
#define MAXALLOCSTEP	((l_mem)(GCSTEPSIZE/100) * 1000)

static void gcstep (lua_State *L, int counted, int script) {
  global_State *g = G(L);")
_lua_replace(_lgc "  g->gcdept += g->totalbytes - g->GCthreshold;
  do {"
"  if (g->tmrunning) {  /* a finalizer runs: the collector stands still (see GCTM) */
    g->GCthreshold = MAX_LUMEM;
    return;
  }
  g->gcdept += g->totalbytes - g->GCthreshold;
  do {")
_lua_replace(_lgc "    if (g->gcstate == GCSpause)
      break;
  } while (lim > 0);
  if (g->gcstate != GCSpause) {"
"    if (g->gcstate == GCSpause || g->tmwaiting)
      break;
  } while (lim > 0);
  if (g->tmwaiting) {  /* the finalizers wait, and the cycle with them (see GCTM) */
    g->gcdept = 0;
    setwaitthreshold(g);
  }
  else if (g->gcstate != GCSpause) {")
_lua_replace(_lgc "    lim = (MAX_LUMEM-1)/2;  /* no limit */
"
"    lim = (MAX_LUMEM-1)/2;  /* no limit */
  if (!counted && lim > MAXALLOCSTEP)
    lim = MAXALLOCSTEP;
")
_lua_replace(_lgc "    lim -= singlestep(L);
"
"    l_mem work = singlestep(L, script);
    lim -= work;
    if (counted) countedwork(L, work);
")
_lua_replace(_lgc "void luaC_fullgc (lua_State *L) {"
"void luaC_step (lua_State *L) {
  gcstep(L, 0, 0);
}


void luaC_scriptstep (lua_State *L) {
  gcstep(L, 0, 1);
}


void luaC_countedstep (lua_State *L) {
  gcstep(L, 1, 1);
}


void luaC_fullgc (lua_State *L) {")
_lua_replace(_lgc "  global_State *g = G(L);
  if (g->gcstate <= GCSpropagate) {"
"  global_State *g = G(L);
  if (g->tmrunning)  /* a finalizer runs: the collector stands still (see GCTM) */
    return;
  if (g->gcstate <= GCSpropagate) {")
_lua_replace(_lgc "    singlestep(L);
  }
  markroot(L);
  while (g->gcstate != GCSpause) {
    singlestep(L);
  }"
"    l_mem work = singlestep(L, 1);
    countedwork(L, work);
  }
  markroot(L);
  while (g->gcstate != GCSpause) {
    l_mem work = singlestep(L, 1);
    countedwork(L, work);
  }")
# A finalizer (the __gc of a userdata that newproxy made) is script code, and runs only where script code runs
# within the engine's limits: from a step of the collector that script code takes (an instruction that
# allocates: luaC_scriptstep; the return of a library function to script code while the finalizers wait:
# luaC_finalizestep; a collection that lua_gc asks for), or when the engine runs the queued ones at the end of a
# callback (luaC_runfinalizers), on a thread with a count hook set (the engine's limits are its count
# hook), not inside a hook (allowhook 0), and not while the engine holds or pauses the finalizers. A step that a
# C API call takes (native code's pushes and table calls, and the library functions' own) leaves them queued: an
# error raised there would unwind through native frames that keep the stack's height, and between callbacks no
# limit could stop one that loops. So does a step inside a hook, whose error path allocates. Its error leaves
# the finalizer as an error that the finalizer raises itself does: from the step that ran it. Once the close's
# time is up (luaC_dropfinalizers) the close calls none of those still queued: their userdata go back to the
# list of all userdata, which frees them.
#
# Waiting costs no collection: the collector waits in its finalize phase with the finalizers queued, its next
# step a pause's worth of allocation away, as if the cycle had ended with the queue alive. Only a step that comes
# at that threshold with the finalizers still waiting ends the cycle, so that what the allocations since made is
# collected; the next cycle marks the queue as it marks anything alive (marktmu). A collection that must finish
# (luaC_fullgc) ends its cycle with them queued too. The engine runs the queue at the end of each callback, so
# that a finalizer runs by the end of the callback after the one in which the collector found it due.
#
# The collector stands still while a finalizer runs, in a step, in a collection, at the engine's call and at
# the close (tmrunning): a step there would go on with a cycle whose marks the finalizer's userdata, handed back
# to the list of all userdata, does not have. The finalizer's allocations are bounded by the interpreter's memory
# limit and its loops by the limits. It runs in a protected call of its own, so that the collector moves again
# whether it returns or raises, and its error is raised again from there. A userdata handed back while the
# collector marks is marked, as everything that a marked table may refer to must be, so that a finalizer may run
# in any phase of a cycle. LUAW_UNCOUNTED (the benchmark's reference build) runs the finalizers at every step of
# the finalize phase, as the stock interpreter does.
_lua_replace(_lgc "  makewhite(g, o);
  tm = fasttm(L, udata->uv.metatable, TM_GC);
  if (tm != NULL) {
    lu_byte oldah = L->allowhook;
    lu_mem oldt = g->GCthreshold;
    L->allowhook = 0;  /* stop debug hooks during GC tag method */
    g->GCthreshold = 2*g->totalbytes;  /* avoid GC steps */
    setobj2s(L, L->top, tm);
    setuvalue(L, L->top+1, udata);
    L->top += 2;
    luaD_call(L, L->top - 2, 0);
    L->allowhook = oldah;  /* restore hooks */
    g->GCthreshold = oldt;  /* restore threshold */
  }
}"
"  makewhite(g, o);
  if (g->gcstate == GCSpropagate)  /* objects marked already may refer to it */
    reallymarkobject(g, o);
  tm = g->tmheld == LUAW_TMDROPPED ? NULL : fasttm(L, udata->uv.metatable, TM_GC);
  if (tm != NULL) {
    lu_byte oldah = L->allowhook;
    lu_mem oldt = g->GCthreshold;
    lu_byte oldrunning = g->tmrunning;
    int status;
    L->allowhook = LUAW_COUNTHOOKONLY;  /* the count hook only: the limits stop a finalizer that loops */
    g->GCthreshold = MAX_LUMEM;  /* the collector stands still (see gcstep and luaC_fullgc) */
    g->tmrunning = 1;
    setobj2s(L, L->top, tm);
    setuvalue(L, L->top+1, udata);
    L->top += 2;
    status = luaD_pcall(L, callfinalizer, NULL, savestack(L, L->top - 2), L->errfunc);
    L->allowhook = oldah;  /* restore hooks */
    g->GCthreshold = oldt;  /* restore threshold */
    g->tmrunning = oldrunning;
    if (status != 0)
      luaD_throw(L, status);  /* the error, on top, leaves from the step that ran the finalizer */
  }
}")
_lua_replace(_lgc "static void GCTM (lua_State *L) {"
"static void callfinalizer (lua_State *L, void *ud) {
  UNUSED(ud);
  luaD_call(L, L->top - 2, 0);
}


static void GCTM (lua_State *L) {")
_lua_replace(_lgc "    case GCSfinalize: {
      if (g->tmudata) {
        GCTM(L);"
"    case GCSfinalize: {
      if (g->tmudata && mayfinalize(L, script)) {
        g->tmwaiting = 0;
        GCTM(L);")
_lua_replace(_lgc "        return GCFINALIZECOST;
      }
      else {"
"        return GCFINALIZECOST;
      }
      else if (g->tmudata && !g->tmwaiting) {
        g->tmwaiting = 1;  /* they wait for a step that may run them, and the cycle with them */
        return 0;
      }
      else {  /* after a pause's worth of allocation the cycle ends with them still queued */
        g->tmwaiting = 0;")
_lua_replace(_lgc "static l_mem singlestep (lua_State *L, int script) {"
"/* whether a step (that script code takes, when script is set) may run a finalizer here (see above) */
#if defined(LUAW_UNCOUNTED)
#define mayfinalize(L,script)	1
#else
static int mayfinalize (lua_State *L, int script) {
  global_State *g = G(L);
  return script && L->allowhook && (L->hookmask & LUA_MASKCOUNT) && L->basehookcount > 0 &&
         !g->tmheld && !g->tmpaused && !g->tmrunning;
}
#endif


static l_mem singlestep (lua_State *L, int script) {")
# The threshold of a collector that waits in its finalize phase: a pause's worth of allocation from now.
_lua_replace(_lgc "#define setthreshold(g)  (g->GCthreshold = (g->estimate/100) * g->gcpause)"
"#define setthreshold(g)  (g->GCthreshold = (g->estimate/100) * g->gcpause)
#define setwaitthreshold(g)  (g->GCthreshold = (g->totalbytes/100) * g->gcpause)")
_lua_replace(_lgc "  markobject(g, g->mainthread);
  /* make global table be traversed before main stack */"
"  g->tmwaiting = 0;
  markobject(g, g->mainthread);
  /* make global table be traversed before main stack */")
_lua_replace(_lgc "void luaC_barrierf (lua_State *L, GCObject *o, GCObject *v) {"
"/* Runs queued finalizers for about lim of work, where a step that script code takes may (mayfinalize). A
   finalizer's error leaves from here. A finalize phase that this empties ends its cycle, as its next step would. */
static void runqueued (lua_State *L, l_mem lim) {
  global_State *g = G(L);
  while (g->tmudata && lim > 0 && mayfinalize(L, 1)) {
    GCTM(L);
    if (g->estimate > GCFINALIZECOST)
      g->estimate -= GCFINALIZECOST;
    lim -= GCFINALIZECOST;
  }
  if (g->gcstate == GCSfinalize && g->tmudata == NULL && !g->tmrunning) {
    g->tmwaiting = 0;
    g->gcstate = GCSpause;
    g->gcdept = 0;
    setthreshold(g);
  }
}


/* Runs the finalizers queued: the engine calls it at the end of each callback, within its limits. */
void luaC_runfinalizers (lua_State *L) {
  runqueued(L, (MAX_LUMEM-1)/2);
}


/* Script code's step at the return of a library function while the finalizers wait (luaC_checkwaiting): the
   finalizers that a step of the finalize phase runs, before its threshold has come. */
void luaC_finalizestep (lua_State *L) {
  global_State *g = G(L);
  l_mem lim = (GCSTEPSIZE/100) * g->gcstepmul;
  runqueued(L, lim == 0 || lim > MAXALLOCSTEP ? MAXALLOCSTEP : lim);
}


/* From now on no finalizer runs until lua_close, which runs them all. */
void luaC_holdfinalizers (lua_State *L) {
  global_State *g = G(L);
  if (g->tmheld != LUAW_TMDROPPED) g->tmheld = LUAW_TMHELD;
}


/* From now on no finalizer runs at all, lua_close's neither. */
void luaC_dropfinalizers (lua_State *L) {
  G(L)->tmheld = LUAW_TMDROPPED;
}


/* Whether the finalizers wait (a scope of the engine's that runs script code of its own); the old setting. */
int luaC_pausefinalizers (lua_State *L, int paused) {
  global_State *g = G(L);
  int old = g->tmpaused;
  g->tmpaused = cast_byte(paused != 0);
  return old;
}


void luaC_barrierf (lua_State *L, GCObject *o, GCObject *v) {")
_lua_write(lgc.c _lgc)
file(READ "${_lua_src}/lgc.h" _lgch)
_lua_replace(_lgch "LUAI_FUNC void luaC_fullgc (lua_State *L);\n"
"LUAI_FUNC void luaC_fullgc (lua_State *L);
LUAI_FUNC void luaC_scriptstep (lua_State *L);
LUAI_FUNC void luaC_countedstep (lua_State *L);
LUAI_FUNC void luaC_runfinalizers (lua_State *L);
LUAI_FUNC void luaC_finalizestep (lua_State *L);
LUAI_FUNC void luaC_holdfinalizers (lua_State *L);
LUAI_FUNC void luaC_dropfinalizers (lua_State *L);
LUAI_FUNC int luaC_pausefinalizers (lua_State *L, int paused);
")
_lua_replace(_lgch "#define luaC_barrier(L,p,v)"
"/* luaC_checkGC for the interpreter's own instructions, whose step may run finalizers (lgc.c) */
#define luaC_checkscriptGC(L) { \\
  condhardstacktests(luaD_reallocstack(L, L->stacksize - EXTRA_STACK - 1)); \\
  if (G(L)->totalbytes >= G(L)->GCthreshold) \\
	luaC_scriptstep(L); }

/* at the return of a library function to script code: a step of the finalize phase while the finalizers wait */
#define luaC_checkwaiting(L) { if (G(L)->tmwaiting) luaC_finalizestep(L); }


#define luaC_barrier(L,p,v)")
_lua_write(lgc.h _lgch)
# allowhook tells which hooks may run on a thread: all (1), none (0, inside a hook), or the count hook only
# (while a finalizer runs, see lgc.c above).
file(READ "${_lua_src}/lstate.h" _lstateh)
_lua_replace(_lstateh "struct lua_State {
  CommonHeader;"
"/* allowhook while a finalizer runs: the count hook runs, the others do not */
#define LUAW_COUNTHOOKONLY	2

struct lua_State {
  CommonHeader;")
_lua_replace(_lstateh "  lu_byte allowhook;\n" "  lu_byte allowhook;  /* 1: every hook; LUAW_COUNTHOOKONLY: the count hook; 0: none */\n")
# Whether the finalizers wait (see lgc.c above).
_lua_replace(_lstateh "  lu_byte gcstate;  /* state of garbage collector */\n"
"  lu_byte gcstate;  /* state of garbage collector */
  lu_byte tmheld;  /* 0; LUAW_TMHELD: finalizers wait for lua_close; LUAW_TMDROPPED: none runs any more */
  lu_byte tmpaused;  /* whether finalizers wait for the end of a scope of the engine's */
  lu_byte tmrunning;  /* whether a finalizer runs: the collector stands still */
  lu_byte tmwaiting;  /* whether the collector waits in this cycle's finalize phase for the finalizers */
")
_lua_replace(_lstateh "typedef struct global_State {"
"/* global_State's tmheld */
#define LUAW_TMHELD	1
#define LUAW_TMDROPPED	2

typedef struct global_State {")
_lua_write(lstate.h _lstateh)
file(READ "${_lua_src}/lstate.c" _lstate)
_lua_replace(_lstate "  g->gcstate = GCSpause;\n" "  g->gcstate = GCSpause;\n  g->tmheld = 0;\n  g->tmpaused = 0;\n  g->tmrunning = 0;\n  g->tmwaiting = 0;\n")
_lua_write(lstate.c _lstate)
file(READ "${_lua_src}/ldo.c" _ldo)
_lua_replace(_ldo "  lua_Hook hook = L->hook;
  if (hook && L->allowhook) {"
"  lua_Hook hook = L->hook;
  lu_byte allowed = L->allowhook;
  if (hook && (allowed == 1 || (allowed == LUAW_COUNTHOOKONLY && event == LUA_HOOKCOUNT))) {")
_lua_replace(_ldo "    lua_assert(!L->allowhook);
    L->allowhook = 1;"
"    lua_assert(!L->allowhook);
    L->allowhook = allowed;")
# Whether an error raised on the thread is on its way to the protected call that catches it: until it gets
# there, the thread's call frames are those of the function that raised it, which may be deeper than the native
# code that the error unwinds through.
_lua_replace(_ldo "static void resetstack (lua_State *L, int status) {"
"int luaD_unwinding (lua_State *L) {
  return L->errorJmp != NULL && L->errorJmp->status != 0;
}


static void resetstack (lua_State *L, int status) {")
# Every function's return goes through luaD_poscall; the return hooks' call (callrethooks) stays a function of
# its own, never inlined there, so that a return with no hook set runs as the stock one: a test of the hook
# mask, without the frame that calling a hook needs (its lua_Debug and the registers it saves).
_lua_replace(_ldo "#include \"ldo.h\"\n" "#include \"ldo.h\"\n#include \"lwork.h\"\n")
_lua_replace(_ldo "static StkId callrethooks (lua_State *L, StkId firstResult) {"
                  "static LUAW_NOINLINE StkId callrethooks (lua_State *L, StkId firstResult) {")
_lua_write(ldo.c _ldo)
file(READ "${_lua_src}/ldo.h" _ldoh)
_lua_replace(_ldoh "LUAI_FUNC void luaD_throw (lua_State *L, int errcode);\n"
"LUAI_FUNC void luaD_throw (lua_State *L, int errcode);
LUAI_FUNC int luaD_unwinding (lua_State *L);
")
_lua_write(ldo.h _ldoh)
file(READ "${_lua_src}/lapi.c" _lapi)
_lua_replace(_lapi "        luaC_step(L);
        if (g->gcstate == GCSpause) {  /* end of cycle? */"
"        luaC_countedstep(L);
        if (g->gcstate == GCSpause) {  /* end of cycle? */")
_lua_replace(_lapi "#include \"lapi.h\"\n" "#include \"lapi.h\"\n#include \"lwork.h\"\n")
# lwork.h's functions that stay out of their callers: the hook's part of a count, and luaW_tonumber, whose
# number path is lua_tonumber's (one look at the value) and whose strings are converted apart.
_lua_replace(_lapi "LUA_API int lua_toboolean (lua_State *L, int idx) {"
"#if !defined(LUAW_UNCOUNTED)
LUAW_NOINLINE void luaW_pasthookcount (lua_State *L, size_t n) {
  while ((L->hookmask & LUA_MASKCOUNT) && L->basehookcount > 0 && L->ci != L->base_ci) {
    if (L->hookcount > 0 && n < (size_t)L->hookcount) {
      L->hookcount -= (int)n;
      return;
    }
    n -= L->hookcount > 0 ? (size_t)L->hookcount : 0;
    resethookcount(L);
    luaD_callhook(L, LUA_HOOKCOUNT, -1);  /* may change the hook and its count */
    if (n == 0) return;
  }
}
#endif


static LUAW_NOINLINE lua_Number tonumeral (lua_State *L, const TValue *o, int *isnum) {
  lua_Number n = 0;
  *isnum = ttisstring(o) && luaO_str2d(svalue(o), &n);
  luaW_steps(L, luaW_numeralsteps(o));  /* o is not used after this */
  return *isnum ? n : 0;
}


LUA_API lua_Number luaW_tonumber (lua_State *L, int idx, int *isnum) {
  const TValue *o = index2adr(L, idx);
  if (ttisnumber(o)) {
    *isnum = 1;
    return nvalue(o);
  }
  return tonumeral(L, o, isnum);
}


LUA_API int lua_toboolean (lua_State *L, int idx) {")
# lua_next goes past the empty slots before the next entry; luaW_next counts them, for the library functions
# that walk a table for a script (next, which pairs hands out, table.foreach and table.maxn): a loop of next(t)
# over a table whose entries are gone goes through all its slots on every call. Native walks (lua_next)
# are not counted: native code keeps the stack's height with guards that would drop the message of an error
# raised inside the walk. luaW_next's common step, to an entry past no empty slot, counts nothing and calls
# nothing more than lua_next.
_lua_replace(_lapi "LUA_API int lua_next (lua_State *L, int idx) {
  StkId t;
  int more;"
"/* lua_next's step: luaH_next's result, which tells the empty slots it went past too */
static inline int nextslot (lua_State *L, int idx) {
  StkId t;
  int more;")
_lua_replace(_lapi "  more = luaH_next(L, hvalue(t), L->top - 1);
  if (more) {"
"  more = luaH_next(L, hvalue(t), L->top - 1);
  if (more > 0) {")
_lua_replace(_lapi "  else  /* no more elements */
    L->top -= 1;  /* remove key */
  lua_unlock(L);
  return more;
}"
"  else  /* no more elements */
    L->top -= 1;  /* remove key */
  lua_unlock(L);
  return more;
}


LUA_API int lua_next (lua_State *L, int idx) {
  return nextslot(L, idx) > 0;
}


#if !defined(LUAW_UNCOUNTED)
/* luaW_next past empty slots or at the end: counts the slots */
static LUAW_NOINLINE int pastslots (lua_State *L, int more) {
  luaW_steps(L, more > 0 ? (size_t)(more - 1) : (size_t)-more);
  return more > 0;
}


LUA_API int luaW_next (lua_State *L, int idx) {
  int more = nextslot(L, idx);
  return more == 1 ? 1 : pastslots(L, more);
}
#endif")
_lua_write(lapi.c _lapi)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${_lua_src}/ltable.c" "${_lua_src}/lstrlib.c" "${_lua_src}/lcode.c" "${_lua_src}/ltablib.c" "${_lua_src}/lbaselib.c"
  "${_lua_src}/lvm.c" "${_lua_src}/lauxlib.c" "${_lua_src}/lgc.c" "${_lua_src}/lgc.h" "${_lua_src}/lapi.c"
  "${_lua_src}/loslib.c" "${_lua_src}/liolib.c" "${_lua_src}/loadlib.c" "${_lua_src}/ldo.c" "${_lua_src}/ldo.h"
  "${_lua_src}/lstate.h" "${_lua_src}/lstate.c" "${_lua_src}/ltable.h")

set(_lua_core lapi lcode ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes lparser lstate lstring ltable
    ltm lundump lvm lzio lauxlib lbaselib ldblib liolib lmathlib loslib ltablib lstrlib loadlib linit)
set(_lua_sources "")
foreach(f ${_lua_core})
  list(APPEND _lua_sources "${_lua_dir}/${f}.c")
endforeach()
set_source_files_properties(${_lua_sources} PROPERTIES LANGUAGE CXX)

add_library(lua51 STATIC ${_lua_sources})
target_include_directories(lua51 SYSTEM PUBLIC "${_lua_dir}")
target_compile_definitions(lua51 PRIVATE LUA_USE_POSIX)
target_link_libraries(lua51 PUBLIC m)
game_third_party(lua51)
