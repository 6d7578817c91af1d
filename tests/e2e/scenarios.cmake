# The end-to-end scenarios, played by the Linux program (tests/) and by the Windows one under
# Wine (tests/windows/).
set(ZRV_E2E_SCENARIOS install missing-years missing-country reset-after-install damaged-preview
    picture-formats crash-leftover-tidied file-names checker-file-names)
