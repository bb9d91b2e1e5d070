# cmake --install <build> --prefix DIR: DIR/bin/lab and DIR/share/lab/{content,generated,config},
# the layout the program looks for beside itself (platform/app/data_folders.h). cpack -G TGZ
# packs the same tree.
install(TARGETS lab RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/lab/content)
install(DIRECTORY ${PROJECT_BINARY_DIR}/generated/ DESTINATION ${CMAKE_INSTALL_DATADIR}/lab/generated
        PATTERN ".stamp" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/config/deployment.json DESTINATION ${CMAKE_INSTALL_DATADIR}/lab/config)

set(CPACK_PACKAGE_NAME lab)
set(CPACK_PACKAGE_VENDOR "Lab")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A first-person survival-horror shooter")
set(CPACK_GENERATOR TGZ)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
