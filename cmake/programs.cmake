# The programs every package carries, in the order the guides name them. Each has a manual page,
# doc/<program>.1.in; the two episode programs share doc/lvltext.1.in. A new program is one more
# name here.
set(LVLTEXT_PROGRAMS lvltext6 lvltext5 lvltext-check lvltext-lists)
