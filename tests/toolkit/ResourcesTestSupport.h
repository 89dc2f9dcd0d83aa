// Asset files for the asset manager's tests, written by the independent writer: sheets of one base name in two
// directories, a sheet that shares a sprite name with them, a composite set over their sprites, a font of digit
// glyphs and a text file of two locales.
#pragma once

#include <game/Resources.h>
#include <lang/Exception.h>

#include <string>
#include <vector>

#include "ToolkitTestSupport.h"

namespace toolkittest {

/// Python lines that write the asset files below into the scratch directory:
///   a/X.dat    S1 (10 x 10, pivot 5, 5), S2 (20 x 10), ONLY_A
///   b/X.dat    S1 (30 x 30, pivot 1, 1), ONLY_B
///   Y.dat      S1 (40 x 40), Y1
///   a.b.dat    DOT
///   C.dat      the composite PAIR: S1 at (0, 0), S2 at (10, 0); the composite LONE: S2 at (-4, 6)
///   F.dat      a font with the glyphs 0-9, '-', '.', 'A' and 'B', each 8 x 12 with its baseline 10 below the top,
///              tracking 1, leading 3
///   T.dat      texts of en_EN and fi_FI: HELLO, BYE
inline const char* assetFiles() {
  return R"PY(
for d in ('', 'a/', 'b/'):
    png(d + 'art.png', 64, 64, lambda x, y: (255, 255, 255, 255))
write('a/X.dat', container(sprt('art.png', [('S1', 0, 0, 10, 10, 5, 5), ('S2', 10, 0, 20, 10, 0, 0),
                                            ('ONLY_A', 0, 20, 2, 2, 0, 0)])))
write('b/X.dat', container(sprt('art.png', [('S1', 0, 0, 30, 30, 1, 1), ('ONLY_B', 0, 40, 3, 3, 0, 0)])))
write('Y.dat', container(sprt('art.png', [('S1', 0, 0, 40, 40, 0, 0), ('Y1', 0, 0, 4, 4, 0, 0)])))
write('a.b.dat', container(sprt('art.png', [('DOT', 0, 0, 1, 1, 0, 0)])))
write('C.dat', container(comp([('PAIR', [('S1', 0, 0), ('S2', 10, 0)], []), ('LONE', [('S2', -4, 6)], [])])))
png('glyphs.png', 128, 16, lambda x, y: (255, 255, 255, 255))
codes = [ord(c) for c in '0123456789-.AB']
write('F.dat', container(font('glyphs.png', 3, 1, [(c, 8 * i, 0, 8, 12, 10) for i, c in enumerate(codes)])))
write('T.dat', container(text(ldat(['en_EN', 'fi_FI']), lids(['HELLO', 'BYE']), txgp(['Hello', 'Bye']),
                              txgp(['Hei', 'Moi']))))
)PY";
}

/// One call on the manager and the message of the lang::Exception it throws.
struct Failure {
  const char* message;
  void (*call)(game::Resources&);
};

/// Expects every call to throw its message.
inline void expectFailures(game::Resources& res, const std::vector<Failure>& cases) {
  for (const Failure& c : cases) {
    try {
      c.call(res);
      ADD_FAILURE() << "no exception: " << c.message;
    } catch (const lang::Exception& e) {
      EXPECT_EQ(message(e), c.message);
    }
  }
}

}  // namespace toolkittest
