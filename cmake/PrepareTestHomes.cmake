# Empties the tests' homes so that every run starts from no settings at all, and makes the
# shared runtime folder private, as the desktop session's is. The tests' temporary folder lies
# there too, so that a test process that dies leaves nothing in the system's temporary folder.
file(REMOVE_RECURSE "${ROOT}")
file(MAKE_DIRECTORY "${ROOT}/runtime")
file(CHMOD "${ROOT}/runtime" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(MAKE_DIRECTORY "${ROOT}/tmp")
