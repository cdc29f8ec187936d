# Settings of the project's own targets. Nothing here touches a parent project's targets,
# flags or folders: every setting goes on the target that asks for it.

# toravel_target_defaults(target): C++20 for our own sources, our warnings, and the sanitizers
# when TORAVEL_SANITIZE is on.
function(toravel_target_defaults target)
    target_compile_features(${target} PRIVATE cxx_std_20)
    set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(TORAVEL_SANITIZE)
        target_compile_options(${target} PRIVATE
            -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all)
    endif()
endfunction()
