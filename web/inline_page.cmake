# Makes lvltext.html from the page's sources: each stylesheet link and script reference of the
# template is replaced by the file's contents. Usage:
#   cmake -DPAGE_DIR=<dir> -DMODULE=<loader.js> -DOUTPUT=<file.html> -P inline_page.cmake
file(READ ${PAGE_DIR}/lvltext.html page)

function(inline_file reference file tag)
  # Extra attributes of the opening tag, for a script kept as text: ARGV3.
  set(attributes "")
  if(ARGC GREATER 3)
    set(attributes " ${ARGV3}")
  endif()
  file(READ ${file} contents)
  string(FIND "${contents}" "</${tag}" closing)
  string(FIND "${contents}" "<!--" comment)
  if(NOT closing EQUAL -1 OR NOT comment EQUAL -1)
    message(FATAL_ERROR "${file} holds </${tag} or <!--, which the HTML parser would take for "
                        "the end of the inlined element")
  endif()
  string(FIND "${page}" "${reference}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the page template does not refer to ${reference}")
  endif()
  string(REPLACE "${reference}" "<${tag}${attributes}>\n${contents}</${tag}>" page "${page}")
  set(page "${page}" PARENT_SCOPE)
endfunction()

inline_file([[<link rel="stylesheet" href="style.css">]] ${PAGE_DIR}/style.css style)
# The compiled code runs twice: in the page, and in a worker made from the same text.
inline_file([[<script type="text/plain" id="module-source" src="lvltext_module.js"></script>]]
            ${MODULE} script [[type="text/plain" id="module-source"]])
inline_file([[<script type="text/plain" id="worker-source" src="report_worker.js"></script>]]
            ${PAGE_DIR}/report_worker.js script [[type="text/plain" id="worker-source"]])
# The page's units, each a script of its own, in the order they build on each other.
foreach(unit text_bytes work history pieces files view page)
  inline_file("<script src=\"${unit}.js\"></script>" ${PAGE_DIR}/${unit}.js script)
endforeach()
file(WRITE ${OUTPUT} "${page}")
