# Makes lvltext.html from the page's sources: each stylesheet link and script reference of the
# template is replaced by the file's contents. Usage:
#   cmake -DPAGE_DIR=<dir> -DMODULE=<loader.js> -DOUTPUT=<file.html> -P inline_page.cmake
file(READ ${PAGE_DIR}/lvltext.html page)

function(inline_file reference file tag)
  file(READ ${file} contents)
  string(FIND "${contents}" "</${tag}" closing)
  if(NOT closing EQUAL -1)
    message(FATAL_ERROR "${file} holds </${tag}, which would end the inlined element early")
  endif()
  string(FIND "${page}" "${reference}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the page template does not refer to ${reference}")
  endif()
  string(REPLACE "${reference}" "<${tag}>\n${contents}</${tag}>" page "${page}")
  set(page "${page}" PARENT_SCOPE)
endfunction()

inline_file([[<link rel="stylesheet" href="style.css">]] ${PAGE_DIR}/style.css style)
inline_file([[<script src="lvltext_module.js"></script>]] ${MODULE} script)
inline_file([[<script src="text_bytes.js"></script>]] ${PAGE_DIR}/text_bytes.js script)
inline_file([[<script src="page.js"></script>]] ${PAGE_DIR}/page.js script)
file(WRITE ${OUTPUT} "${page}")
