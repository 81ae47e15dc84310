# Puts the packages made in STAGING and the web page PAGE into DIST, and nothing else, with a
# SHA256SUMS that `sha256sum -c SHA256SUMS` accepts in DIST.
#   cmake -DSTAGING=... -DPAGE=... -DDIST=... -P dist_collect.cmake
file(REMOVE_RECURSE ${DIST})
file(MAKE_DIRECTORY ${DIST})
file(GLOB packages LIST_DIRECTORIES false ${STAGING}/*.deb ${STAGING}/*.tar.gz ${STAGING}/*.zip)
file(COPY ${packages} ${PAGE} DESTINATION ${DIST})
file(GLOB files LIST_DIRECTORIES false RELATIVE ${DIST} ${DIST}/*)
list(SORT files)
set(sums)
foreach(name ${files})
  file(SHA256 ${DIST}/${name} sum)
  # Two blanks: the file is read as binary data, the way sha256sum writes it by default.
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE ${DIST}/SHA256SUMS "${sums}")
list(JOIN files "\n  " listed)
message(STATUS "In ${DIST}:\n  ${listed}\n  SHA256SUMS")
