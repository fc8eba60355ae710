# Empties the tests' homes so that every run starts from no settings at all, and makes the
# shared runtime folder private, as the desktop session's is.
file(REMOVE_RECURSE "${ROOT}")
file(MAKE_DIRECTORY "${ROOT}/runtime")
file(CHMOD "${ROOT}/runtime" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
